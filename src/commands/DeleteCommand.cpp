/*
 * Carries out deletion from the message list. RefuseWhileBusy keeps a second connection from
 * opening. DeleteCommand asks for confirmation, then looks up the selected keys in the account's
 * junk list and mail list: junk keys go to RemoveJunkEntry, which deletes the archive file and
 * rewrites the junk file, and message numbers go to DeleteOneMessage or DeleteMessages. Dialogs
 * and the server run events, so the account is tracked by its Id and renumbered with NumberOf
 * after each such step. RecheckAndShow closes a completed command with a quiet check and a refresh
 * of the account's list or tab.
 */
#include "commands/DeleteCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/Product.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "check/DeleteMessages.h"
#include "filter/JunkArchive.h"
#include "model/ItemKey.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"

namespace {
const char* const ProgramTitle = ProductTitle;

}  // namespace

// Deleting is tested before checking, so when both run only the deleting notice appears. NoError
// hides the balloon, but the refusal still stands.
bool RefuseWhileBusy(TPopMain& main) {
  if (main.Run.Busy.Deleting()) {
    if (!main.Settings.NoError)
      main.UI.ShowBalloon(ProgramTitle, Translate("Still busy deleting other messages."), TBalloonKind::Error,
                          15);
    return true;
  }
  if (main.Run.Busy.Checking()) {
    if (!main.Settings.NoError)
      main.UI.ShowBalloon(ProgramTitle, Translate("Error:") + " " + Translate("Still Busy Checking"),
                          TBalloonKind::Error, 15);
    return true;
  }
  return false;
}

namespace {

// Removes the entry (found by address) from account n's junk list, deleting its
// archive file first; the account's junk file is rewritten.
void RemoveJunkEntry(TPopMain& main, int account, const TJunkEntry* entry) {
  TAccountItem& a = main.Account(account);
  // before trails it by one element, so erase_after(before) removes exactly the matched element.
  // entry is compared by address, so it must point into this account's JunkList.
  auto before = a.JunkList.before_begin();
  for (auto it = a.JunkList.begin(); it != a.JunkList.end(); ++before, ++it) {
    if (&*it != entry) continue;
    // The archive file is touched only when SafeJunkName accepts its name. A file that is already
    // gone (ENOENT) is not an error. Any other failure throws before the entry is erased, so the
    // list keeps an entry whose file still exists.
    if (SafeJunkName(it->FileName)) {
      const std::string path = JunkFolder(main.Paths) + it->FileName;
      if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Unable to delete " + path + ": " + std::strerror(errno));
    }
    a.JunkList.erase_after(before);
    // The junk file is rewritten once for each removed entry, and the loop ends at the first
    // match.
    SaveJunkList(main, account);
    return;
  }
}

}  // namespace

void RemoveJunkRecord(TPopMain& main, int account, const TItemKey& key) {
  // An account number out of range and a key that matches no entry both do nothing.
  if (account < 1 || account > main.Accounts.Count()) return;
  if (const TJunkEntry* entry = FindJunkEntry(main.Account(account).JunkList, key))
    RemoveJunkEntry(main, account, entry);
}

void RecheckAndShow(TPopMain& main, int account) {
  if (account < 1 || account > main.Accounts.Count()) return;
  // The check runs events; the account is shown under its number after it.
  const int id = main.Account(account).Id;
  if (!main.Account(account).Error && CheckAccount(main, account, false) < 0) main.UI.ClearMessageList();
  account = main.Accounts.NumberOf(id);
  if (account == 0) return;
  // SelectedAccountTab counts from 0 and account numbers count from 1, hence the +1.
  if (main.UI.SelectedAccountTab() + 1 == account)
    main.UI.ShowAccountMessages(account);
  else
    main.UI.UpdateAccountTab(account, false);
}

bool DeleteCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys) {
  TUserInterface& ui = main.UI;
  // An empty selection is reported before the account number is even validated.
  if (keys.empty()) {
    ui.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
    return false;
  }
  if (account < 1 || account > main.Accounts.Count()) return false;
  if (RefuseWhileBusy(main)) return false;
  // Dialogs and the server run events: after each the account is found again by its
  // id, and the keys are resolved against its lists only once the user has agreed.
  const int id = main.Account(account).Id;
  // current() writes the new number back into account and returns 0 when the account is gone. So
  // "if (!current())" both renumbers and tests.
  auto current = [&] { return account = main.Accounts.NumberOf(id); };
  const bool noError = main.Settings.NoError;
  std::string warning;
  {
    TAccountItem& a = main.Account(account);
    // The safe-delete warning is put in front of either confirmation text when SafeDelete is on
    // but the account lacks UIDL support.
    if (main.Settings.SafeDelete && !a.UIDLSupported)
      warning = Translate("WARNING: This account does NOT support Safe Delete.") + "\r\n\r\n";
    // Error is cleared here because RecheckAndShow skips its check while Error is set.
    a.Error = false;
  }

  // A delete error is reported against the account's current number, and only when the account
  // still exists.
  auto reportDeleteError = [&](const std::exception& e) {
    if (current()) ReportAccountError(main, account, "Delete Error:", noError, e.what());
  };

  if (keys.size() == 1) {
    const TItemKey& key = keys.front();
    if (main.Settings.DeleteConfirm) {
      TAccountItem& a = main.Account(account);
      std::string from, subject;
      // The junk list is searched before the mail list. When neither has the key, From and Subject
      // stay empty but the question is still asked.
      if (const TJunkEntry* e = FindJunkEntry(a.JunkList, key)) {
        from = e->Sender;
        subject = e->Subject;
      } else if (const TMailItem* m = a.Mail ? FindMessage(*a.Mail, key) : nullptr) {
        from = m->From;
        subject = m->Subject;
      }
      const std::string text = warning + Translate("Delete Message from Server?") + " \r\n\r\n" +
                               Translate("From") + ": " + from + "\r\n" + Translate("Subject") + ": " +
                               subject;
      // Any answer other than Yes cancels the command and returns false before anything is
      // deleted.
      if (ui.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
      if (!current()) return false;
    }
    if (key.Junk) {
      try {
        RemoveJunkRecord(main, account, key);
      } catch (const std::exception&) {
        // A failed junk removal is only shown to the user; the command still goes on to the
        // re-check and returns true.
        ui.ShowMessageDlg("Unable to delete e-mail!", TMsgDlgType::Warning, mbOK);
      }
    } else {
      TAccountItem& a = main.Account(account);
      // A message no longer listed is left alone: its old number may name another one now.
      if (const TMailItem* m = a.Mail ? FindMessage(*a.Mail, key) : nullptr) {
        const int number = m->MsgNum;
        ui.ShowDeletingTab(account);
        try {
          // The empty string is passed as DeleteOneMessage's last argument here.
          DeleteOneMessage(main, account, number, "");
        } catch (const std::exception& e) {
          reportDeleteError(e);
        }
      }
    }
  } else {
    if (main.Settings.DeleteConfirm) {
      // The count shown is the number of selected keys, which includes keys that may no longer
      // resolve.
      const std::string text = warning + Translate("Delete Messages from Server?") + " \r\n\r\n" +
                               Translate("Number of selected messages:") + " " + std::to_string(keys.size()) +
                               "\r\n" + Translate("This will delete all these selected messages.");
      if (ui.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
      if (!current()) return false;
    }
    TAccountItem& a = main.Account(account);
    std::vector<int> numbers;
    std::vector<const TJunkEntry*> junk;
    // Keys are looked up only after the confirmation, against the account's current lists. A key
    // with no match is skipped silently.
    for (const TItemKey& key : keys) {
      if (key.Junk) {
        if (const TJunkEntry* e = FindJunkEntry(a.JunkList, key)) junk.push_back(e);
      } else if (const TMailItem* m = a.Mail ? FindMessage(*a.Mail, key) : nullptr) {
        numbers.push_back(m->MsgNum);
      }
    }
    try {
      // Junk entries are removed before the server is contacted. The first failure leaves the
      // later junk entries and every message untouched.
      for (const TJunkEntry* e : junk) RemoveJunkEntry(main, account, e);
    } catch (const std::exception&) {
      // A junk entry that cannot be removed ends the command here.
      ui.ShowAccountMessages(account);
      return false;
    }
    ui.ShowDeletingTab(account);
    try {
      // Message numbers are passed in the order of the selected keys.
      DeleteMessages(main, account, numbers);
    } catch (const std::exception& e) {
      reportDeleteError(e);
    }
  }
  // When the account vanished during the deletion, the command still counts as carried out but
  // shows nothing more.
  if (!current()) return true;
  RecheckAndShow(main, account);
  return true;
}
