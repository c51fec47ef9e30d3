#include "commands/AllowBlockCommands.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "model/ItemKey.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "check/AccountCheck.h"
#include "filter/AccountMail.h"
#include "filter/Autoresponder.h"
#include "store/FilterPaths.h"
#include "filter/JunkArchive.h"
#include "store/Lists.h"
#include "commands/DeleteCommand.h"
#include "commands/SpamCommands.h"
#include "check/DeleteMessages.h"

namespace {

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return CompareIgnoreCase(s, text) == 0; });
}

bool StartsWithNoCase(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && CompareIgnoreCase(line.substr(0, prefix.size()), prefix) == 0;
}

// The Delete command on everything account n lists from one of the senders: junk
// entries whose sender address, and messages whose From text, is one of them
// (letter case aside). Skipped when nothing is left to delete.
// Junk entries whose archive file is named in keep stay.
void DeleteListedFrom(TPopMain& main, int account, const std::vector<std::string>& senders,
                      const std::vector<std::string>& keep = {}) {
  if (senders.empty()) return;
  TAccountItem& a = main.Account(account);
  std::vector<TItemKey> selected;
  for (TItemKey& key : ListedKeys(a, main.Settings.HideViewed)) {
    const TJunkEntry* e = key.Junk ? FindJunkEntry(a.JunkList, key) : nullptr;
    if (e && std::find(keep.begin(), keep.end(), e->FileName) != keep.end()) continue;
    const TMailItem* m = key.Junk ? nullptr : MessageOf(main, account, key);
    const std::string* sender = e ? &e->Sender : m ? &m->From : nullptr;
    if (sender && ContainsNoCase(senders, *sender)) selected.push_back(std::move(key));
  }
  if (!selected.empty()) DeleteCommand(main, account, selected);
}

void NoMessageSelected(TPopMain& main) {
  main.UI.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
}

}  // namespace

int ReleaseJunkMessages(TPopMain& main, int account, const std::string& sender, std::vector<std::string>* notSent) {
  if (account < 1 || account > main.Accounts.Count()) return 0;
  // Copy the entries first: sending lets other commands run and change the list.
  std::vector<TJunkEntry> entries;
  for (const TJunkEntry& e : main.Account(account).JunkList)
    if (CompareIgnoreCase(e.Sender, sender) == 0) entries.push_back(e);
  int sent = 0;
  const std::string own = OwnAddress(main.Account(account));
  const int id = main.Account(account).Id;
  for (const TJunkEntry& e : entries) {
    // Each send runs events: the account is found again by its id, and the rest
    // is not sent once it is gone.
    account = main.Accounts.NumberOf(id);
    if (account == 0) break;
    auto failed = [&] {
      if (notSent) notSent->push_back(e.FileName);
    };
    if (e.FileName.empty() || e.FileName.find('/') != std::string::npos || e.FileName == "..") {
      failed();
      continue;
    }
    std::ifstream in(JunkFolder(main) + e.FileName, std::ios::binary);
    if (!in) {
      failed();
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = SplitLines(text.str());
    std::string body, fromText, subjectText;
    bool inBody = false, haveFrom = false, haveSubject = false;
    // The archive ends with the "." line that closed the server's answer; it is
    // not part of the message.
    size_t count = lines.size();
    if (count > 0 && lines[count - 1] == ".") --count;
    for (size_t i = 0; i < count; ++i) {
      const std::string& line = lines[i];
      if (inBody) body += line + "\r\n";
      else if (line.empty()) inBody = true;
      if (!haveFrom && StartsWithNoCase(line, "FROM: ")) {
        fromText = line.substr(6);
        haveFrom = true;
      } else if (!haveSubject && StartsWithNoCase(line, "SUBJECT: ")) {
        subjectText = line.substr(9);
        haveSubject = true;
      }
    }
    if (SendAccountMail(main, account, own, subjectText, body, fromText, "")) ++sent;
    else failed();
  }
  return sent;
}

bool AllowCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys) {
  if (keys.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  // The question, the mail sent back and the re-check run events: the account is
  // found again by its id after each.
  const int id = main.Account(account).Id;
  if (!main.UI.AskYesNo("Allow List", "Are you sure you want to add the message(s) to the allow list?")) return false;
  std::vector<std::string> senders, released, notSent;
  for (const TItemKey& key : keys) {
    if ((account = main.Accounts.NumberOf(id)) == 0) break;
    std::string sender;
    if (key.Junk) {
      const TJunkEntry* e = FindJunkEntry(main.Account(account).JunkList, key);
      if (!e) continue;
      sender = e->Sender;
      AddToList(main.AllowList, sender);
    } else if (TMailItem* m = MessageOf(main, account, key)) {
      sender = m->From;
      m->Allowed = true;
      AddToList(main.AllowList, m->FromAddress);
    } else {
      continue;
    }
    if (!ContainsNoCase(senders, sender)) senders.push_back(sender);
    if (!ContainsNoCase(released, sender)) {
      released.push_back(sender);
      ReleaseJunkMessages(main, account, sender, &notSent);
    }
  }
  try {
    SaveLists(main);
  } catch (const std::exception&) {
    return false;  // a list file that cannot be written ends the command here
  }
  main.UI.ReloadListsPage();
  // An archived message is the only copy left: its row and file stay until it is sent.
  if (!notSent.empty())
    main.UI.ShowMessageDlg(Translate("Allow List") + "\r\n\r\n" +
                               std::to_string(notSent.size()) + " " +
                               Translate("archived message(s) could not be sent to your mailbox (is the "
                                         "account's outgoing mail server set and reachable?). They stay in "
                                         "the junk list."),
                           TMsgDlgType::Warning, mbOK);
  if (RefuseWhileBusy(main)) return true;
  if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  RecheckAndShow(main, account);
  // Messages of allowed senders are no longer listed; what is left of them are
  // their junk entries, whose copies were just released.
  if ((account = main.Accounts.NumberOf(id)) != 0) DeleteListedFrom(main, account, senders, notSent);
  return true;
}

bool BlockCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys) {
  if (keys.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  const int id = main.Account(account).Id;
  if (!main.UI.AskYesNo("Block List", "Are you sure you want to add the message(s) to the block list?")) return false;
  if ((account = main.Accounts.NumberOf(id)) == 0) return false;
  std::vector<std::string> senders;
  std::vector<int> numbers;
  for (const TItemKey& key : keys) {
    std::string sender;
    if (key.Junk) {
      const TJunkEntry* e = FindJunkEntry(main.Account(account).JunkList, key);
      if (!e) continue;
      sender = e->Sender;
      AddBlockedAddress(main, sender);
    } else if (const TMailItem* m = MessageOf(main, account, key)) {
      sender = m->From;
      numbers.push_back(m->MsgNum);
      AddBlockedAddress(main, m->FromAddress);
    } else {
      continue;
    }
    if (!ContainsNoCase(senders, sender)) senders.push_back(sender);
  }
  try {
    SaveLists(main);
  } catch (const std::exception&) {
    return false;
  }
  main.UI.ReloadListsPage();
  if (RefuseWhileBusy(main)) return true;
  TAccountItem& a = main.Account(account);
  a.Error = false;
  if (!numbers.empty()) {
    main.UI.ShowDeletingTab(account);
    try {
      if (keys.size() == 1) DeleteOneMessage(main, account, numbers.front(), "");
      else DeleteMessages(main, account, numbers);
    } catch (const std::exception&) {
      // The deletion's errors are swallowed; the re-check and the final Delete follow.
    }
  }
  if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  RecheckAndShow(main, account);
  if ((account = main.Accounts.NumberOf(id)) != 0) DeleteListedFrom(main, account, senders);
  return true;
}

bool AddSendersToList(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool toBlock) {
  if (keys.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  std::vector<std::string> senders;
  for (const TItemKey& key : keys) {
    if (const TJunkEntry* e = FindJunkEntry(main.Account(account).JunkList, key)) senders.push_back(e->Sender);
    else if (const TMailItem* m = MessageOf(main, account, key)) senders.push_back(m->FromAddress);
  }
  std::stable_sort(senders.begin(), senders.end(),
                   [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) < 0; });
  senders.erase(std::unique(senders.begin(), senders.end(),
                            [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) == 0; }),
                senders.end());
  if (senders.empty()) return false;
  std::string lines;
  for (const std::string& s : senders) lines += s + "\r\n";
  if (toBlock) {
    const std::string question = Translate("This will add the following e-mails to the Black List:") + "\r\n" + lines +
                                 "\r\n" + Translate("Are you sure?");
    if (main.UI.ShowMessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
  }
  TAddressList& list = toBlock ? main.BlockList : main.AllowList;
  list.SetSorted();
  list.AddMany(senders);
  try {
    list.SaveToFile(toBlock ? BlockListFileName(main) : AllowListFileName(main));
  } catch (const std::exception&) {
    return false;
  }
  main.UI.ReloadListsPage();
  if (!toBlock)
    main.UI.ShowMessageDlg(Translate("Added to the White List:") + "\r\n" + lines, TMsgDlgType::Information, mbOK);
  return true;
}
