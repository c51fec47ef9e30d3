/*
 * Asks the account's open connection for unique ids, the whole listing or one message's id. A
 * refusal sets UIDLSupported to false, so later calls return at once without asking the server.
 */
#include "check/ServerIds.h"

#include <random>

#include "mail/PluginProtocol.h"
#include "state/PopMain.h"

bool FetchUIDList(TPopMain& main, int accountNum, TUidListing& listing) {
  TAccountItem& a = main.Account(accountNum);
  if (!a.UIDLSupported || !a.ProtocolObj) return false;
  TPluginText text(*a.ProtocolObj);
  bool ok = false;
  try {
    ok = a.ProtocolObj->UIDL(text.Out(), -1);
    listing = ParseUidListing(text.Take());
  } catch (...) {
    return false;
  }
  if (!ok) {
    a.UIDLSupported = false;
    listing = TUidListing{};
  }
  return ok;
}

std::string ServerUid(TPopMain& main, int accountNum, int msgNum) {
  TAccountItem& a = main.Account(accountNum);
  if (!a.UIDLSupported || !a.ProtocolObj) return {};
  bool refused = false;
  std::string uid = ProtocolUid(*a.ProtocolObj, msgNum, refused);
  if (refused) a.UIDLSupported = false;
  return uid;
}

std::string GetMessageUID(TPopMain& main, int accountNum, int msgNum) {
  std::string uid = ServerUid(main, accountNum, msgNum);
  if (!uid.empty()) return uid;
  // ProcessNewMessage treats an id starting with "Error" as no id at all; the generator is seeded
  // once and shared by every call.
  static std::mt19937 random{std::random_device{}()};
  return "Error" + std::to_string(std::uniform_int_distribution<int>(0, 9999)(random));
}
