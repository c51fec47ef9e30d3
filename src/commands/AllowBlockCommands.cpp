#include "commands/AllowBlockCommands.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "model/Language.h"
#include "state/PopMain.h"
#include "check/AccountCheck.h"
#include "filter/AccountMail.h"
#include "filter/Autoresponder.h"
#include "store/FilterPaths.h"
#include "filter/JunkArchive.h"
#include "store/Lists.h"
#include "commands/DeleteCommand.h"
#include "check/DeleteMessages.h"

namespace {

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return CompareIgnoreCase(s, text) == 0; });
}

bool StartsWithNoCase(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && CompareIgnoreCase(line.substr(0, prefix.size()), prefix) == 0;
}

TMailItem* MessageOf(TPopMain& main, int account, const TMessageRow& row) {
  if (row.IsJunk() || !main.Account(account).Mail) return nullptr;
  return main.Account(account).Mail->FindByNumber(row.Number);
}

// The rows of the rebuilt list whose caption is one of captions, and the Delete
// command on them (skipped when none is left to delete).
void DeleteRowsOfCaptions(TPopMain& main, int account, const std::vector<std::string>& captions) {
  if (captions.empty()) return;
  std::vector<TMessageRow> rows = BuildAccountRows(main.Account(account), main.Settings.HideViewed, Translate("KB"));
  if (main.SortColumn != SortNone) SortRows(rows, main.SortColumn, main.SortDirection);
  std::vector<TMessageRow> selected;
  for (TMessageRow& row : rows)
    if (ContainsNoCase(captions, row.Caption)) selected.push_back(std::move(row));
  if (!selected.empty()) DeleteCommand(main, account, selected);
}

void NoMessageSelected(TPopMain& main) {
  main.UI.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
}

}  // namespace

int ReleaseJunkMessages(TPopMain& main, int account, const std::string& sender) {
  if (account < 1 || account > main.Accounts.Count()) return 0;
  // Copy the entries first: sending lets other commands run and change the list.
  std::vector<TJunkEntry> entries;
  for (const TJunkEntry& e : main.Account(account).JunkList)
    if (CompareIgnoreCase(e.Sender, sender) == 0) entries.push_back(e);
  int sent = 0;
  const std::string own = OwnAddress(main.Account(account));
  for (const TJunkEntry& e : entries) {
    if (e.FileName.empty() || e.FileName.find('/') != std::string::npos || e.FileName == "..") continue;
    std::ifstream in(JunkFolder(main) + e.FileName, std::ios::binary);
    if (!in) continue;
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
  }
  return sent;
}

bool AllowCommand(TPopMain& main, int account, const std::vector<TMessageRow>& rows) {
  if (rows.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  if (!main.UI.AskYesNo("Allow List", "Are you sure you want to add the message(s) to the allow list?")) return false;
  std::vector<std::string> captions, released;
  for (const TMessageRow& row : rows) {
    if (!ContainsNoCase(captions, row.Caption)) captions.push_back(row.Caption);
    if (row.IsJunk()) {
      AddToList(main.AllowList, row.Caption);
    } else if (TMailItem* m = MessageOf(main, account, row)) {
      m->Allowed = true;
      AddToList(main.AllowList, m->FromAddress);
    }
    if (!ContainsNoCase(released, row.Caption)) {
      released.push_back(row.Caption);
      ReleaseJunkMessages(main, account, row.Caption);
    }
  }
  try {
    SaveLists(main);
  } catch (const std::exception&) {
    return false;  // a list file that cannot be written ends the command here
  }
  main.UI.ReloadListsPage();
  if (RefuseWhileBusy(main)) return true;
  RecheckAndShow(main, account);
  // Messages of allowed senders are no longer listed; what is left of them are
  // their junk rows, whose copies were just released.
  DeleteRowsOfCaptions(main, account, captions);
  return true;
}

bool BlockCommand(TPopMain& main, int account, const std::vector<TMessageRow>& rows) {
  if (rows.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  if (!main.UI.AskYesNo("Block List", "Are you sure you want to add the message(s) to the block list?")) return false;
  std::vector<std::string> captions;
  std::vector<int> numbers;
  for (const TMessageRow& row : rows) {
    if (!ContainsNoCase(captions, row.Caption)) captions.push_back(row.Caption);
    if (row.IsJunk()) {
      AddBlockedAddress(main, row.Caption);
    } else {
      numbers.push_back(row.Number);
      if (TMailItem* m = MessageOf(main, account, row)) AddBlockedAddress(main, m->FromAddress);
    }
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
      if (rows.size() == 1) DeleteOneMessage(main, account, numbers.front(), "");
      else DeleteMessages(main, account, numbers);
    } catch (const std::exception&) {
      // The deletion's errors are swallowed; the re-check and the final Delete follow.
    }
  }
  RecheckAndShow(main, account);
  DeleteRowsOfCaptions(main, account, captions);
  return true;
}

bool AddSendersToList(TPopMain& main, int account, const std::vector<TMessageRow>& rows, bool toBlock) {
  if (rows.empty()) {
    NoMessageSelected(main);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  std::vector<std::string> senders;
  for (const TMessageRow& row : rows) {
    if (row.IsJunk()) senders.push_back(row.Caption);
    else if (const TMailItem* m = MessageOf(main, account, row)) senders.push_back(m->FromAddress);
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
