#pragma once
// The one port through which the core asks for anything visible or platform-bound.
// Implemented by the Qt main window, the headless command-line adapter and test fakes;
// every method is pure, so an adapter that misses one does not compile.
#include <string>
#include <vector>

#include "base/IdleHook.h"

struct TSettings;

// Kinds and buttons of message dialogs; the numbers are the results the dialogs return.
enum class TMsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };
enum TMsgDlgBtn : int {
  mbYes = 0x01,
  mbNo = 0x02,
  mbOK = 0x04,
  mbCancel = 0x08,
  mbAbort = 0x10,
  mbRetry = 0x20,
  mbIgnore = 0x40,
  mbAll = 0x80,
  mbNoToAll = 0x100,
  mbYesToAll = 0x200,
  mbHelp = 0x400
};
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10
};

enum class TBalloonKind { None = 0, Info = 1, Warning = 2, Error = 3 };

// What in the state changed. The state tells the port once per change (TPopMain::Changed);
// the stores and commands that make a change never name the page that shows it.
enum class TStateChange {
  OptionsLoaded,  // Settings were read from the settings file
  OptionsSaved,   // Settings were written to it
  Accounts,       // accounts were added, removed, renamed or moved
  RulesSaved,     // the rules are as in their file (loaded or saved)
  RulesUnsaved,   // the rules changed here (imported, or to move into their own file)
  Lists,          // the allow and block lists were saved, merged, reverted or added to
  Protocols,      // the table of protocols was rebuilt
};
const char* StateChangeName(TStateChange what);

// ---- The port, by role. Every method is called by the core; each adapter implements all.

// Questions and messages that need the user's eye.
class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // A modal message dialog (texts already translated); returns a TModalResult.
  virtual int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) = 0;
  // A message that does not block the program.
  virtual void ShowMessageModeless(const std::string& text, TMsgDlgType kind) = 0;
  // A plain, untranslated yes/no question; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // The "Connection Error" window for an account (from 1).
  virtual void ShowConnectionError(int account, const std::string& text) = 0;
};

// The tray icon and what appears beside it: balloons, pop-ups, sounds.
class TNotifications {
 public:
  virtual ~TNotifications() = default;
  // The accounts or options changed: the tray shows their state again.
  virtual void UpdateTrayIcon() = 0;
  // The tray shows the "no mail" picture alone, without cycling.
  virtual void ResetTrayIcon() = 0;
  virtual void PopupTrayMenu() = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                           int seconds) = 0;
  // New-mail notification of an account after its check (sound, tray, hint).
  virtual void NotifyNewMail(int account) = 0;
  // The "Important" balloon for an account's important new messages.
  virtual void ShowImportantMessages(int account) = 0;
  // The new-mail information pop-up after a pass over the accounts.
  virtual void ShowMailInfo(bool onlyWithMail) = 0;
  // Closes the information pop-up when it is open.
  virtual void CloseMailInfo() = 0;
  virtual void PlaySoundFile(const std::string& path) = 0;
  // The server or the provider refused an OAuth2 account's sign-in: the window sends a
  // desktop notification whose action opens the sign-in. Told once each time the account
  // goes into that state; the headless program reports it as the account's error only.
  virtual void NotifySignInNeeded(int account) {}
};

// The scheduler's timers by id (ids in check/CheckScheduler.h).
class TTimers {
 public:
  virtual ~TTimers() = default;
  // (Re)starts one that calls TimerFired(main, id) every intervalMs, or once when singleShot.
  virtual void StartTimer(int id, int intervalMs, bool singleShot) = 0;
  virtual void StopTimer(int id) = 0;
};

// Progress of the account check's message loop.
class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void SetBusyCursor(bool busy) = 0;
  // The progress panel of the message loop (its bar is driven by SetProgress).
  virtual void ShowProgressPanel(bool visible) = 0;
  // Done out of total (bytes or items); total 0 shows an empty bar.
  virtual void SetProgress(long long done, long long total) = 0;
  // Clears the hover highlight of the Mail toolbar's buttons after the busy cursor.
  virtual void ResetToolbarHighlight() = 0;
};

// The message list: one tab per account, the shown account's messages.
class TMessageView {
 public:
  virtual ~TMessageView() = default;
  // Adds account n (from 1) as a tab of the message list.
  virtual void AddAccountTab(int account) = 0;
  // Account n (from 1) is shown as checking or in its normal state.
  virtual void UpdateAccountTab(int account, bool checking) = 0;
  // Account n's tab while a deletion runs on its server: normal caption and icon,
  // the tray shows the busy picture alone.
  virtual void ShowDeletingTab(int account) = 0;
  // Rebuild the message list for account n if it is the shown one.
  virtual void ShowAccountMessages(int account) = 0;
  // Empties the message list while its account is being checked.
  virtual void ClearMessageList() = 0;
  // The selected tab of the message list, from 0; -1 when there is none.
  virtual int SelectedAccountTab() const = 0;
  // Whether the messages page is the main window's active page.
  virtual bool MessagesPageActive() const = 0;
};

// The main window as a whole: visibility, layout, options, language, the desktop.
class TWindowShell {
 public:
  virtual ~TWindowShell() = default;
  virtual void ShowMainWindow() = 0;
  virtual void HideMainWindow() = 0;
  virtual void ShowMessagesPage() = 0;
  virtual bool MainWindowVisible() const = 0;
  // Width and height of the work area of the screen the main window is on.
  virtual void WorkArea(int& width, int& height) const = 0;
  // Copies the window's layout into the [Position]/[Info] fields of settings.
  virtual void GetWindowState(TSettings& settings) = 0;
  // Applies the [Position]/[Info] fields (already kept on the work area) to the window.
  virtual void ApplyWindowState(const TSettings& settings) = 0;
  // Restores the toolbar layout from the customise file, if it exists.
  virtual void LoadToolbarLayout(const std::string& fileName) = 0;
  // The main window stays on top of others when the option OnTop is on.
  virtual void ApplyStayOnTop() = 0;
  // Shows the active language on the main window.
  virtual void ApplyLanguage() = 0;
  // Opens a document or link with the desktop's handler.
  virtual void OpenDocument(const std::string& pathOrUrl) = 0;
};

// The pages that edit the accounts, the rules and the lists.
class TPages {
 public:
  virtual ~TPages() = default;
  // Part of the state changed: whatever shows it shows it again (see TStateChange).
  virtual void StateChanged(TStateChange what) = 0;
  // Fills the account page from account n (from 1).
  virtual void ShowAccountPage(int account) = 0;
  // Enables or disables the fields of the account page.
  virtual void EnableAccountFields(bool enabled) = 0;
};

// The whole port. ProcessMessages (from TIdleHook) keeps the program responsive while
// a network call waits: pending window events, timers and commands.
class TUserInterface : public TIdleHook,
                       public TDialogs,
                       public TNotifications,
                       public TTimers,
                       public TProgress,
                       public TMessageView,
                       public TWindowShell,
                       public TPages {
 public:
  ~TUserInterface() override = default;
};
