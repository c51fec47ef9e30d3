#pragma once
// The one port through which the core asks for anything visible or platform-bound.
// Implemented by the Qt main window, the headless command-line adapter and test fakes.
#include <string>
#include <vector>

#include "base/IdleHook.h"

struct TSettings;

// Kinds and buttons of message dialogs; the numbers are the results the dialogs return.
enum class TMsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };
enum TMsgDlgBtn : int {
  mbYes = 0x01, mbNo = 0x02, mbOK = 0x04, mbCancel = 0x08, mbAbort = 0x10,
  mbRetry = 0x20, mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200, mbHelp = 0x400
};
enum TModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
  mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};

enum class TBalloonKind { None = 0, Info = 1, Warning = 2, Error = 3 };

class TUserInterface : public TIdleHook {
 public:
  virtual ~TUserInterface() = default;

  // Keeps the program responsive while a network call waits: handles pending
  // window events, timers and commands. Called every few tens of milliseconds.
  void ProcessMessages() override {}

  // A modal message dialog (texts already translated); returns a TModalResult.
  virtual int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) { return mrNone; }
  // A message that does not block the program.
  virtual void ShowMessageModeless(const std::string& text, TMsgDlgType kind) {}
  // A plain, untranslated yes/no question; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) { return false; }

  // ProtocolList was rebuilt: the account page's protocol list shows its names.
  virtual void ProtocolListChanged() {}

  // Account n (from 1) is shown as checking or in its normal state.
  virtual void UpdateAccountTab(int account, bool checking) {}
  // Rebuild the message list for account n if it is the shown one.
  virtual void ShowAccountMessages(int account) {}
  virtual void UpdateTrayIcon() {}
  virtual void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind, int seconds) {}
  // The "Connection Error" window for an account.
  virtual void ShowConnectionError(int account, const std::string& text) {}
  // Status bar text of the main window (panel index from 0).
  virtual void SetStatusText(int panel, const std::string& text) {}
  virtual void SetBusyCursor(bool busy) {}
  // Progress of a long transfer: done out of total (bytes or items); total 0 shows an
  // empty bar. ShowProgressPanel shows and hides the panel.
  virtual void SetProgress(long long done, long long total) {}

  // ---- account check and scheduler ----
  // The progress panel of the message loop (its bar is driven by SetProgress).
  virtual void ShowProgressPanel(bool visible) {}
  // Clears the hover highlight of the Mail toolbar's buttons after the busy cursor.
  virtual void ResetToolbarHighlight() {}
  // Empties the message list while its account is being checked.
  virtual void ClearMessageList() {}
  // New-mail notification of an account after its check (sound, tray, hint).
  virtual void NotifyNewMail(int account) {}
  // The "Important" balloon for an account's important new messages.
  virtual void ShowImportantMessages(int account) {}
  // The new-mail information pop-up after a pass over the accounts.
  virtual void ShowMailInfo(bool onlyWithMail) {}
  // Scheduler timers by id (ids in check/CheckScheduler.h): (re)start one that calls
  // TimerFired(main, id) every intervalMs, or once when singleShot; stop one.
  virtual void StartTimer(int id, int intervalMs, bool singleShot) {}
  virtual void StopTimer(int id) {}

  virtual void PlaySoundFile(const std::string& path) {}
  // Opens a document or link with the desktop's handler.
  virtual void OpenDocument(const std::string& pathOrUrl) {}

  // The lists were saved or reverted: the lists page disables "Save Lists" and "Cancel".
  virtual void ListsSaved() {}
  // The lists changed outside the lists page: if the page is shown, it shows them again.
  virtual void ReloadListsPage() {}

  // ---- message list, tray and mail client (ui/MessageListPage, ui/TrayManager) ----
  // Account n's tab while a deletion runs on its server: normal caption and icon,
  // the tray shows the busy picture alone.
  virtual void ShowDeletingTab(int account) {}
  // The tray shows the "no mail" picture alone, without cycling.
  virtual void ResetTrayIcon() {}
  // Closes the information pop-up when it is open.
  virtual void CloseMailInfo() {}
  // Whether the messages page is the main window's active page.
  virtual bool MessagesPageActive() const { return true; }

  // Main window visibility (driven by action codes and the second start).
  virtual void ShowMainWindow() {}
  virtual void HideMainWindow() {}
  virtual void ShowMessagesPage() {}
  virtual bool MainWindowVisible() const { return false; }
  virtual void PopupTrayMenu() {}
  virtual void QuitProgram() {}

  // ---- options, window layout and rules (data/SettingsStore.h, data/RuleStore.h) ----
  // Width and height of the work area of the screen the main window is on.
  virtual void WorkArea(int& width, int& height) const { width = 1024; height = 768; }
  // Options were loaded (saved = false) or saved: bring timers, tabs, hot keys, the
  // language and the options page in line with Settings.
  virtual void ApplyOptions(bool saved) {}
  // Copies the window's layout into the [Position]/[Info] fields of settings.
  virtual void GetWindowState(TSettings& settings) {}
  // Applies the [Position]/[Info] fields (already kept on the work area) to the window.
  virtual void ApplyWindowState(const TSettings& settings) {}
  // The rules changed on load or import: rebuild the rules page's list; canSave enables
  // its "Save Rules" and "Cancel" buttons.
  virtual void ShowRules(bool canSave) {}

  // ---- start-up of the main window ----
  // Restores the toolbar layout from the customise file, if it exists.
  virtual void LoadToolbarLayout(const std::string& fileName) {}
  // The main window stays on top of others when the option OnTop is on.
  virtual void ApplyStayOnTop() {}
  // Shows the active language on the main window.
  virtual void ApplyLanguage() {}
  // Adds account n (from 1) as a tab of the message list and of the account page.
  virtual void AddAccountTab(int account) {}
  // Enables or disables the fields of the account page.
  virtual void EnableAccountFields(bool enabled) {}
  // Refills the rules page's choice of accounts.
  virtual void FillRuleAccountChoice() {}
  // Fills the account page from account n (from 1).
  virtual void ShowAccountPage(int account) {}
  // The selected tab of the message list, from 0; -1 when there is none.
  virtual int SelectedAccountTab() const { return -1; }
};
