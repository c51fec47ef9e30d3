#include "commands/AllowBlockCommands.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "check/AccountCheck.h"
#include "check/DeleteMessages.h"
#include "commands/DeleteCommand.h"
#include "commands/SpamCommands.h"
#include "filter/AccountMail.h"
#include "filter/Autoresponder.h"
#include "filter/JunkArchive.h"
#include "model/ItemKey.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"

namespace {

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& s) { return CompareIgnoreCase(s, text) == 0; });
}

// The Delete command on everything account n lists from one of the senders: junk
// entries (with withJunk) whose sender address, and messages whose From text, is one
// of them (letter case aside). Skipped when nothing is left to delete.
void DeleteListedFrom(TPopMain& main, int account, const std::vector<std::string>& senders, bool withJunk) {
  if (senders.empty()) return;
  TAccountItem& a = main.Account(account);
  std::vector<TItemKey> selected;
  for (TItemKey& key : ListedKeys(a, main.Settings.HideViewed)) {
    if (key.Junk && !withJunk) continue;
    const TJunkEntry* e = key.Junk ? FindJunkEntry(a.JunkList, key) : nullptr;
    const TMailItem* m = key.Junk ? nullptr : MessageOf(main, account, key);
    const std::string* sender = e ? &e->Sender : m ? &m->From : nullptr;
    if (sender && ContainsNoCase(senders, *sender)) selected.push_back(std::move(key));
  }
  if (!selected.empty()) DeleteCommand(main, account, selected);
}

// The header's "Delivered-To:" fields renamed "X-Original-Delivered-To:". The server
// that delivered the message wrote them; delivering it again to the same address with
// them in place looks like a mail loop, and servers that check (Postfix among them)
// bounce the released copy. Everything else stays byte for byte.
std::string WithoutDeliveryMarks(const std::string& message) {
  static const std::string kName = "Delivered-To";
  std::string out;
  out.reserve(message.size() + 64);
  size_t at = 0;
  while (at < message.size()) {
    size_t end = message.find("\r\n", at);
    end = end == std::string::npos ? message.size() : end + 2;
    if (end - at <= 2) break;  // the blank line: the body follows unchanged
    size_t colon = at + kName.size();
    while (colon < end && (message[colon] == ' ' || message[colon] == '\t')) ++colon;
    if (colon < end && message[colon] == ':' &&
        CompareIgnoreCase(message.substr(at, kName.size()), kName) == 0)
      out += "X-Original-";
    out.append(message, at, end - at);
    at = end;
  }
  out.append(message, at, std::string::npos);
  return out;
}

void NoMessageSelected(TPopMain& main) {
  main.UI.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
}

}  // namespace

int ReleaseJunkMessages(TPopMain& main, int account, const std::string& sender,
                        std::vector<TNotReleased>* notSent) {
  if (account < 1 || account > main.Accounts.Count()) return 0;
  // Copy the entries and their keys first: sending lets other commands run and change the list.
  std::vector<std::pair<TItemKey, TJunkEntry>> entries;
  {
    const auto& junk = main.Account(account).JunkList;
    const std::vector<TItemKey> keys = JunkKeysOf(junk);  // in list order
    size_t i = 0;
    for (auto it = junk.begin(); it != junk.end() && i < keys.size(); ++it, ++i)
      if (CompareIgnoreCase(it->Sender, sender) == 0) entries.emplace_back(keys[i], *it);
  }
  int sent = 0;
  const std::string own = OwnAddress(main.Account(account));
  const int id = main.Account(account).Id;
  for (const auto& entry : entries) {
    const TItemKey& key = entry.first;
    const auto& e = entry.second;
    // Each send runs events: the account is found again by its id, and the rest
    // is not sent once it is gone.
    account = main.Accounts.NumberOf(id);
    if (account == 0) break;
    auto failed = [&](const std::string& why, bool sentAnyway = false) {
      if (notSent) notSent->push_back({e.FileName, e.Subject, why, sentAnyway});
    };
    if (!SafeJunkName(e.FileName)) {
      failed(Translate("it has no archive file"));
      continue;
    }
    std::ifstream in(JunkFolder(main.Paths) + e.FileName, std::ios::binary);
    const std::string text(in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string());
    if (!in || in.bad()) {
      failed(Translate("its archive file cannot be read"));
      continue;
    }
    // The archive ends with the "." line that closed the server's answer; it is
    // not part of the message. The rest goes as it is, line by line.
    std::vector<std::string> lines = SplitLines(text);
    if (!lines.empty() && lines.back() == ".") lines.pop_back();
    std::string message;
    for (const std::string& line : lines) message += line + "\r\n";
    if (message.empty()) {
      failed(Translate("its archive file is empty"));
      continue;
    }
    std::string why;
    if (!SendMessageAsIs(main, account, own, own, WithoutDeliveryMarks(message), &why)) {
      failed(why);
      continue;
    }
    ++sent;
    // The server has the copy: now, and only now, the entry and its file go.
    if ((account = main.Accounts.NumberOf(id)) == 0) break;
    try {
      RemoveJunkRecord(main, account, key);
    } catch (const std::exception& error) {
      failed(error.what(), true);
    }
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
  if (!main.UI.AskYesNo("Allow List", "Are you sure you want to add the message(s) to the allow list?"))
    return false;
  std::vector<std::string> senders, released;
  std::vector<TNotReleased> notSent;
  for (const TItemKey& key : keys) {
    if ((account = main.Accounts.NumberOf(id)) == 0) break;
    std::string sender;
    if (key.Junk) {
      const TJunkEntry* e = FindJunkEntry(main.Account(account).JunkList, key);
      if (!e) continue;
      sender = e->Sender;
      AddToList(main.Lists.Allow, sender);
    } else if (TMailItem* m = MessageOf(main, account, key)) {
      sender = m->From;
      m->Allowed = true;
      AddToList(main.Lists.Allow, m->FromAddress);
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
  // An archived message is the only copy left: its row and file stay until the
  // server has accepted it, and the user is told which stayed and why.
  if (!notSent.empty()) {
    std::string text = Translate("Allow List") + "\r\n\r\n" +
                       Translate("These archived messages stay in the junk list:") + "\r\n";
    for (const TNotReleased& n : notSent)
      text += "\r\n\"" + (n.Subject.empty() ? n.FileName : n.Subject) + "\" " +
              (n.Sent ? Translate("was sent to your mailbox, but could not be taken off the junk list:")
                      : Translate("could not be sent to your mailbox:")) +
              " " + n.Why;
    main.UI.ShowMessageDlg(text, TMsgDlgType::Warning, mbOK);
  }
  if (RefuseWhileBusy(main)) return true;
  if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  RecheckAndShow(main, account);
  // Messages of allowed senders are no longer listed, and their released junk
  // entries are gone; junk entries never go here (their copies were not sent).
  if ((account = main.Accounts.NumberOf(id)) != 0) DeleteListedFrom(main, account, senders, false);
  return true;
}

bool BlockCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys) {
  if (keys.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  const int id = main.Account(account).Id;
  if (!main.UI.AskYesNo("Block List", "Are you sure you want to add the message(s) to the block list?"))
    return false;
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
  if (RefuseWhileBusy(main)) return true;
  TAccountItem& a = main.Account(account);
  a.Error = false;
  if (!numbers.empty()) {
    main.UI.ShowDeletingTab(account);
    try {
      if (keys.size() == 1)
        DeleteOneMessage(main, account, numbers.front(), "");
      else
        DeleteMessages(main, account, numbers);
    } catch (const std::exception&) {
      // The deletion's errors are swallowed; the re-check and the final Delete follow.
    }
  }
  if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  RecheckAndShow(main, account);
  if ((account = main.Accounts.NumberOf(id)) != 0) DeleteListedFrom(main, account, senders, true);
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
    if (const TJunkEntry* e = FindJunkEntry(main.Account(account).JunkList, key))
      senders.push_back(e->Sender);
    else if (const TMailItem* m = MessageOf(main, account, key))
      senders.push_back(m->FromAddress);
  }
  std::stable_sort(senders.begin(), senders.end(),
                   [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) < 0; });
  senders.erase(
      std::unique(senders.begin(), senders.end(),
                  [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) == 0; }),
      senders.end());
  if (senders.empty()) return false;
  std::string lines;
  for (const std::string& s : senders) lines += s + "\r\n";
  if (toBlock) {
    const std::string question = Translate("This will add the following e-mails to the Black List:") +
                                 "\r\n" + lines + "\r\n" + Translate("Are you sure?");
    if (main.UI.ShowMessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
  }
  TAddressList& list = toBlock ? main.Lists.Block : main.Lists.Allow;
  list.SetSorted();
  list.AddMany(senders);
  try {
    SaveListFile(main, toBlock);
  } catch (const std::exception&) {
    return false;
  }
  main.Changed(TStateChange::Lists);
  if (!toBlock)
    main.UI.ShowMessageDlg(Translate("Added to the White List:") + "\r\n" + lines, TMsgDlgType::Information,
                           mbOK);
  return true;
}
