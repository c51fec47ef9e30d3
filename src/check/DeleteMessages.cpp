#include "check/DeleteMessages.h"

#include "check/AccountStatus.h"
#include "check/ConnectAccount.h"
#include "check/ServerIds.h"
#include "mail/ConnectionError.h"
#include "mail/MessageBatch.h"
#include "mail/PluginProtocol.h"
#include "model/Language.h"
#include "state/PopMain.h"

namespace {

// The object ConnectAccount connects through for the account.
TPluginProtocol& ProtocolOf(TPopMain& main, int accountNum) {
  TPluginProtocol* proto = main.Account(accountNum).ProtocolObj;
  if (!proto && !main.Mail.ProtocolList.empty()) proto = main.Mail.ProtocolList[0].Plugin;
  if (!proto) throw EConnectionError(Translate("No protocol defined for account"));
  return *proto;
}

// Runs body on an open connection and disconnects afterwards, also when body throws.
template <class Body>
void WithConnection(TPopMain& main, int accountNum, Body body) {
  TPluginProtocol& proto = ProtocolOf(main, accountNum);
  ConnectAccount(main, accountNum);
  try {
    body(proto);
  } catch (...) {
    try {
      proto.Disconnect();
    } catch (...) {}
    throw;
  }
  proto.Disconnect();
}

}  // namespace

bool SafeDeleteCheck(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID,
                     bool always) {
  TAccountItem& a = main.Account(accountNum);
  std::string expected = expectedUID;
  if (expected.empty() && a.Mail) {
    if (const TMailItem* item = a.Mail->FindByNumber(msgNum)) expected = item->UID;
  }
  if (!(main.Settings.SafeDelete || (always && !expected.empty())) || !a.UIDLSupported) return true;
  const int id = a.Id;
  if (GetMessageUID(main, accountNum, msgNum) == expected) return true;
  const int n = main.Accounts.NumberOf(id);  // the server was asked while events ran
  if (n == 0) return false;
  ReportAccountError(main, n, "Error:", main.Settings.NoError,
                     Translate("Message identifiers don't match.\r\n"
                               "The Safe Delete option prevented deletion of this message."));
  return false;
}

bool DeleteOneMessage(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID) {
  TBusyScope deleting(main.Run.Busy, TBusyKind::Deletion);
  // The connection waits on the network while events run; the account is found
  // again by its id afterwards, and nothing more is done once it is gone.
  const int id = main.Account(accountNum).Id;
  bool deleted = false;
  WithConnection(main, accountNum, [&](TPluginProtocol& proto) {
    main.UI.ProcessMessages();  // the window stays responsive between server calls
    int n = main.Accounts.NumberOf(id);
    if (n == 0 || !SafeDeleteCheck(main, n, msgNum, expectedUID)) return;
    proto.Delete(msgNum);
    if ((n = main.Accounts.NumberOf(id)) == 0) return;
    main.Account(n).Status = Translate("1 message deleted.");
    deleted = true;
  });
  return deleted;
}

namespace {
// The deletions of DeleteMessages on proto's open connection, for the account whose
// id is id; batch is the connection's batch when the deletions are to go pipelined.
void DeleteOnConnection(TPopMain& main, int id, TPluginProtocol& proto, TMessageBatch* batch,
                        const std::vector<int>& msgNums, const std::map<int, std::string>& expectedUids) {
  // With a batch, every number is checked against one unique-id listing and the
  // DELE commands go out pipelined; they take effect only with the QUIT after
  // the batch is finished, so an interrupted batch removes nothing.
  if (batch) {
    const int n = main.Accounts.NumberOf(id);
    if (n == 0) return;
    batch->LoadListings((main.Settings.SafeDelete || !expectedUids.empty()) && main.Account(n).UIDLSupported);
  }
  int count = 0;
  for (int number : msgNums) {
    main.UI.ProcessMessages();  // the window stays responsive between server calls
    const int n = main.Accounts.NumberOf(id);
    if (n == 0) return;
    const auto expected = expectedUids.find(number);
    if (expected == expectedUids.end() ? !SafeDeleteCheck(main, n, number, std::string())
                                       : !SafeDeleteCheck(main, n, number, expected->second, true))
      continue;
    if (batch)
      batch->Delete(number);
    else
      proto.Delete(number);
    ++count;
  }
  if (batch) batch->Finish();
  if (const int n = main.Accounts.NumberOf(id))
    main.Account(n).Status = std::to_string(count) + " " + Translate("message(s) deleted.");
}
}  // namespace

void DeleteMessages(TPopMain& main, int accountNum, const std::vector<int>& msgNums,
                    const std::map<int, std::string>& expectedUids) {
  TBusyScope deleting(main.Run.Busy, TBusyKind::Deletion);
  const int id = main.Account(accountNum).Id;
  WithConnection(main, accountNum, [&](TPluginProtocol& proto) {
    DeleteOnConnection(main, id, proto, msgNums.size() > 1 ? proto.Batch() : nullptr, msgNums, expectedUids);
  });
}

bool DeleteMessagesOnOpenConnection(TPopMain& main, int accountNum, const std::vector<int>& msgNums,
                                    const std::map<int, std::string>& expectedUids) {
  TPluginProtocol* proto = main.Account(accountNum).ProtocolObj;
  if (!proto || !proto->Connected()) return false;
  TMessageBatch* batch = proto->Batch();
  if (!batch || batch->Streaming()) return false;
  TBusyScope deleting(main.Run.Busy, TBusyKind::Deletion);
  DeleteOnConnection(main, main.Account(accountNum).Id, *proto, batch, msgNums, expectedUids);
  return true;
}
