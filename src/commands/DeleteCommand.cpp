#include "commands/DeleteCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/Product.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "check/AccountCheck.h"
#include "present/MessageOrder.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"
#include "check/DeleteMessages.h"

namespace {
const char* const ProgramTitle = ProductTitle;

// A name inside the junk folder, never a path that leads out of it.
bool SafeJunkName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
}  // namespace

bool RefuseWhileBusy(TPopMain& main) {
  if (main.Busy.Deleting()) {
    if (!main.Settings.NoError)
      main.UI.ShowBalloon(ProgramTitle, Translate("Still busy deleting other messages."), TBalloonKind::Error, 15);
    return true;
  }
  if (main.Busy.Checking()) {
    if (!main.Settings.NoError)
      main.UI.ShowBalloon(ProgramTitle, Translate("Error:") + " " + Translate("Still Busy Checking"),
                          TBalloonKind::Error, 15);
    return true;
  }
  return false;
}

void RemoveJunkRecord(TPopMain& main, int account, const TMessageRow& row) {
  if (account < 1 || account > main.Accounts.Count()) return;
  TAccountItem& a = main.Account(account);
  const std::string kb = Translate("KB");
  auto before = a.JunkList.before_begin();
  for (auto it = a.JunkList.begin(); it != a.JunkList.end(); ++before, ++it) {
    if (it->Sender != row.Caption || it->Recipients != row.To || it->Subject != row.Subject ||
        std::to_string(it->SizeKB) + " " + kb != row.Size || CompareTextNoCase(it->FileName, row.FileName) != 0)
      continue;
    if (SafeJunkName(it->FileName)) {
      const std::string path = JunkFolder(main) + it->FileName;
      if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Unable to delete " + path + ": " + std::strerror(errno));
    }
    a.JunkList.erase_after(before);
    SaveJunkList(main, account);
    return;
  }
}

void RecheckAndShow(TPopMain& main, int account) {
  if (!main.Account(account).Error && CheckAccount(main, account, false) < 0) main.UI.ClearMessageList();
  if (main.UI.SelectedAccountTab() + 1 == account) main.UI.ShowAccountMessages(account);
  else main.UI.UpdateAccountTab(account, false);
}

bool DeleteCommand(TPopMain& main, int account, const std::vector<TMessageRow>& rows) {
  TUserInterface& ui = main.UI;
  if (rows.empty()) {
    ui.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  if (RefuseWhileBusy(main)) return false;
  TAccountItem& a = main.Account(account);
  const bool noError = main.Settings.NoError;
  std::string warning;
  if (main.Settings.SafeDelete && !a.UIDLSupported)
    warning = Translate("WARNING: This account does NOT support Safe Delete.") + "\r\n\r\n";
  a.Error = false;

  auto reportDeleteError = [&](const std::exception& e) {
    ReportAccountError(main, account, "Delete Error:", noError, e.what());
  };

  if (rows.size() == 1) {
    const TMessageRow& row = rows.front();
    if (main.Settings.DeleteConfirm) {
      const std::string text = warning + Translate("Delete Message from Server?") + " \r\n\r\n" + Translate("From") +
                               ": " + row.Caption + "\r\n" + Translate("Subject") + ": " + row.Subject;
      if (ui.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    }
    if (row.IsJunk()) {
      try {
        RemoveJunkRecord(main, account, row);
      } catch (const std::exception&) {
        ui.ShowMessageDlg("Unable to delete e-mail!", TMsgDlgType::Warning, mbOK);
      }
    } else {
      ui.ShowDeletingTab(account);
      try {
        DeleteOneMessage(main, account, row.Number, "");
      } catch (const std::exception& e) {
        reportDeleteError(e);
      }
    }
  } else {
    if (main.Settings.DeleteConfirm) {
      const std::string text = warning + Translate("Delete Messages from Server?") + " \r\n\r\n" +
                               Translate("Number of selected messages:") + " " + std::to_string(rows.size()) +
                               "\r\n" + Translate("This will delete all these selected messages.");
      if (ui.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    }
    std::vector<int> numbers;
    try {
      for (const TMessageRow& row : rows) {
        if (row.IsJunk()) RemoveJunkRecord(main, account, row);
        else numbers.push_back(row.Number);
      }
    } catch (const std::exception&) {
      // A junk row that cannot be removed ends the command here.
      ui.ShowAccountMessages(account);
      return false;
    }
    ui.ShowDeletingTab(account);
    try {
      DeleteMessages(main, account, numbers);
    } catch (const std::exception& e) {
      reportDeleteError(e);
    }
  }
  RecheckAndShow(main, account);
  return true;
}
