#include "check/DeleteMessages.h"

#include "state/PopMain.h"
#include "check/AccountCheck.h"
#include "model/Language.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"

namespace {

// The object ConnectAccount connects through for the account.
TPluginProtocol& ProtocolOf(TPopMain& main, int accountNum) {
  TPluginProtocol* proto = main.Account(accountNum).ProtocolObj;
  if (!proto && !main.ProtocolList.empty()) proto = main.ProtocolList[0].Plugin;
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
    } catch (...) {
    }
    throw;
  }
  proto.Disconnect();
}

}  // namespace

bool SafeDeleteCheck(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID) {
  TAccountItem& a = main.Account(accountNum);
  std::string expected = expectedUID;
  if (expected.empty() && a.Mail) {
    if (const TMailItem* item = a.Mail->FindByNumber(msgNum)) expected = item->UID;
  }
  if (!main.Settings.SafeDelete || !a.UIDLSupported) return true;
  if (GetMessageUID(main, accountNum, msgNum) == expected) return true;
  ReportAccountError(main, accountNum, "Error:", main.Settings.NoError,
                     Translate("Message identifiers don't match.\r\n"
                                     "The Safe Delete option prevented deletion of this message."));
  return false;
}

bool DeleteOneMessage(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID) {
  TBusyScope deleting(main.Busy, TBusyKind::Deletion);
  bool deleted = false;
  WithConnection(main, accountNum, [&](TPluginProtocol& proto) {
    if (!SafeDeleteCheck(main, accountNum, msgNum, expectedUID)) return;
    proto.Delete(msgNum);
    main.Account(accountNum).Status = Translate("1 message deleted.");
    deleted = true;
  });
  return deleted;
}

void DeleteMessages(TPopMain& main, int accountNum, const std::vector<int>& msgNums) {
  TBusyScope deleting(main.Busy, TBusyKind::Deletion);
  WithConnection(main, accountNum, [&](TPluginProtocol& proto) {
    int count = 0;
    for (int number : msgNums) {
      if (!SafeDeleteCheck(main, accountNum, number, std::string())) continue;
      proto.Delete(number);
      ++count;
    }
    main.Account(accountNum).Status = std::to_string(count) + " " + Translate("message(s) deleted.");
  });
}
