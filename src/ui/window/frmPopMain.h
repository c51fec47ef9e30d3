#pragma once
// TfrmPopMain: the main window, the view half of TPopMain. Five pages in a stack
// (their tabs hidden) chosen by four large buttons on the left, a status bar, the
// tray icon with its menu, and the window's lifecycle: showing behind the start-up
// password, hiding to the tray, closing, quitting and the end of the session.
// frmPopMain.cpp is the window; frmPopMainPort.cpp passes the port's requests on to
// the pages, the tray and the status bar. The widgets are the window's own: callers
// reach the commands, the page buttons and the tray menu through the methods below.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

#include "state/PopMain.h"
#include "state/UserInterface.h"

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;
class TTrayManager;
class QToolButton;
class TfrmPassword;
class TMailCommands;
class TMessageListPage;
class QProgressBar;
class TfrmConnectionError;
class TframeAutorespond;
class TframeWhiteBlack;
class TAccountsPage;
class QVBoxLayout;
class TMailCustomizer;
class TRulesEditor;
class TRulesPage;
class TGlobalHotKeys;
class TOptionsArea;

// Page indexes of the main window.
enum TMainPage : int {
  pgMessages = 0,
  pgAccounts = 1,
  pgSettings = 2,
  pgRules = 3,
  pgLists = 4,
  MainPageCount = 5
};

// The main window's own commands: the tray menu's items and "Rules ...".
enum class TMainCommand {
  ShowMessages,
  CheckAll,
  NewMail,
  StartProgram,
  AutoCheck,
  SuspendSound,
  Options,
  Help,
  Quit,
  Rules
};

class TfrmPopMain : public QMainWindow, public TUserInterface {
  Q_OBJECT
 public:
  explicit TfrmPopMain(QWidget* parent = nullptr);
  ~TfrmPopMain() override;

  TPopMain& Main() { return FMain; }

  // Builds the application state from the command line (params without the program's
  // path) and shows the window as the options say; performs the ACTION switches.
  void FormCreate(const std::vector<std::string>& params);

  // Selects a page and presses its button (page 3 has none).
  void ShowPage(int index);
  int ActivePage() const;
  // The widget of a page; each page's developer puts the real page in with SetPage.
  QWidget* Page(int index) const;
  void SetPage(int index, QWidget* page);

  // Status bar text (panel index from 0).
  void SetStatusText(int panel, const std::string& text);
  // Saves and quits (the tray menu's "Quit").
  void QuitProgram();

  // True once the program is on its way out (QuitProgram, a close, the session's end).
  bool Quitting() const { return FQuitting; }

  // A request of a second start (kind: TInstanceRequestKind as int).
  void HandleInstanceRequest(int kind, int code);
  // The desktop session ends (or the process is asked to terminate): save, then quit.
  void EndSession();

  TTrayManager* TrayManager() const { return FTrayManager; }
  // The tray's menu.
  QMenu* TrayMenu() const { return mnuTray; }
  // One of the window's own commands.
  QAction* Command(TMainCommand command) const;
  // The button that shows a page: the four on the left, and "Rules ..." for pgRules.
  QToolButton* PageButton(int page) const;
  // The progress panel's Stop button (shown while a check runs).
  QToolButton* StopButton() const { return btnStop; }

  // ---- TUserInterface ----
  void ProcessMessages() override;
  int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) override;
  void ShowMessageModeless(const std::string& text, TMsgDlgType kind) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void OpenDocument(const std::string& pathOrUrl) override;
  void ShowMainWindow() override;
  void HideMainWindow() override;
  void ShowMessagesPage() override;
  bool MainWindowVisible() const override;
  void PopupTrayMenu() override;
  void WorkArea(int& width, int& height) const override;
  void GetWindowState(TSettings& settings) override;
  void ApplyWindowState(const TSettings& settings) override;
  void ApplyStayOnTop() override;
  void ApplyLanguage() override;
  void UpdateTrayIcon() override;
  void ResetTrayIcon() override;
  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                   int seconds) override;
  void ShowMailInfo(bool onlyWithMail) override;
  void CloseMailInfo() override;
  void ShowImportantMessages(int account) override;
  void NotifySignInNeeded(int account) override;
  void NotifyNewMail(int account) override;
  void PlaySoundFile(const std::string& path) override;
  // Options were loaded (saved = false) or saved: timers, tabs, hot keys, the language
  // and the options page follow Settings.
  void ApplyOptions(bool saved);
  void StartTimer(int id, int intervalMs, bool singleShot) override;
  void StopTimer(int id) override;
  // ---- message list page ----
  void UpdateAccountTab(int account, bool checking) override;
  void ShowDeletingTab(int account) override;
  void ShowAccountMessages(int account) override;
  void ClearMessageList() override;
  int SelectedAccountTab() const override;
  bool MessagesPageActive() const override;
  void AddAccountTab(int account) override;
  TMessageListPage* MailPage() const { return FMailPage; }
  // ---- account check ----
  void ShowConnectionError(int account, const std::string& text) override;
  void ShowProgressPanel(bool visible) override;
  void SetProgress(long long done, long long total) override;
  void ResetToolbarHighlight() override;
  // Stop and disconnect (the Stop button); Esc also hides the window when nothing was open.
  void StopClick();
  // Calls off the checks waiting for a preview download; false when none can wait (no
  // preview downloads, or a check runs), and Stop stops the check as it always did.
  bool CancelChecksWaitingForPreview();
  void EscapePressed();
  // The open "Connection Error" window, or nullptr.
  TfrmConnectionError* ConnectionErrorWindow() const;
  // Brings the open "Connection Error" window in front of the main window, focused.
  void RaiseConnectionError();
  // The pages' scroll areas and the window follow the room the pages' texts need.
  void FitPagesToTheirTexts();
  // Shows the connection error window on top, once no modal dialog is open.
  void ShowConnectionErrorOnTop();
  QProgressBar* ProgressBar() const { return FProgressBar; }
  // ---- lists and settings pages ----
  // The lists changed: the lists page shows them again; unless it holds unsaved edits,
  // its "Save Lists" and "Cancel" are disabled.
  void ReloadListsPage();
  TframeWhiteBlack* ListsFrame() const { return FListsFrame; }
  TframeAutorespond* AutorespondFrame() const { return FAutorespondFrame; }
  // ---- options page and hot keys ----
  TOptionsArea* OptionsArea() const { return FOptionsArea; }
  TGlobalHotKeys* HotKeys() const { return FHotKeys; }
  // Unregisters and registers the four hot keys from Settings.
  void RegisterHotKeys();
  // ---- account and rules pages, toolbar layout ----
  // Part of the state changed: the pages that show it follow.
  void StateChanged(TStateChange what) override;
  void ProtocolListChanged();
  void ShowAccountPage(int account) override;
  void EnableAccountFields(bool enabled) override;
  // Rebuilds the rules page's list; canSave enables its "Save Rules" and "Cancel".
  void ShowRules(bool canSave);
  void FillRuleAccountChoice();
  void LoadToolbarLayout(const std::string& fileName) override;
  // ---- accounts page and account wizard ----
  TAccountsPage* AccountsPage() const { return FAccountsPage; }
  // "Account Wizard": TformSetup, modal; then the message list is the active page.
  void RunAccountWizard();
  // The import of accounts from the desktop's mail programs.
  void RunImportWizard();
  // ---- rules page and customising ----
  // The rule editor panel: one widget that the options area may reparent to show it
  // there; ReturnRulesEditorPanel puts it back on the rules page.
  QWidget* RulesEditorPanel() const;
  void ReturnRulesEditorPanel();
  TRulesEditor* RulesEditor() const;
  TMailCustomizer* Customizer() const { return FCustomizer; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LookUpMailClientUnpainted();
  void LookUpMailClientNow();
  void CreatePages();
  void CreateMailPage();
  void CreatePageKeys();
  std::string PageHelpTopic(int page) const;
  void CycleAccountTab(bool backwards);
  void CreateProgressPanel();
  void CreateListsPages();
  void CreateAccountsPage();
  // Leaving the accounts page for page index asks about unsaved edits; false: stay.
  bool LeaveAccountsPage(int index);
  void CreateRulesPage(QVBoxLayout* leftColumn);
  // Page index is about to be shown: leaving the rules page asks about unsaved rules;
  // showing it brings the editor panel home.
  void LeaveRulesPage(int index);
  void CreateOptionsPage();
  void ReleaseOptionsPage();
  void ApplyOptionsLanguage();
  void CreateActions();
  void CreateTray();
  void QueueWelcome();
  void ShowWelcome();
  bool TrayAvailable() const;
  // Saves the window layout and the viewed keys once on the way out, then quits.
  void Quit();

  TPopMain FMain;
  // The window's commands, page buttons and tray menu (reached through Command,
  // PageButton and TrayMenu).
  QMenu* mnuTray = nullptr;
  QAction* actShowMessages = nullptr;
  QAction* actCheckAll = nullptr;
  QAction* actNewMail = nullptr;
  QAction* actStartProgram = nullptr;
  QAction* actAutoCheck = nullptr;
  QAction* actSuspendSound = nullptr;
  QAction* actOptions = nullptr;
  QAction* actHelp = nullptr;
  QAction* actQuit = nullptr;
  QAction* actRules = nullptr;  // "Rules ...": the rules page, the window shown
  QToolButton* btnSpam = nullptr;
  QToolButton* btnAccounts = nullptr;
  QToolButton* btnSettings = nullptr;
  QToolButton* btnLists = nullptr;
  QToolButton* btnRules = nullptr;
  QToolButton* btnStop = nullptr;
  TTrayManager* FTrayManager = nullptr;
  TMessageListPage* FMailPage = nullptr;
  TMailCommands* FMailCommands = nullptr;
  QPointer<TfrmConnectionError> FConnectionError;
  bool FConnectionErrorWaits = false;  // it waits for a modal dialog to close
  QWidget* FProgressPanel = nullptr;
  QProgressBar* FProgressBar = nullptr;
  TframeWhiteBlack* FListsFrame = nullptr;
  TframeAutorespond* FAutorespondFrame = nullptr;
  TAccountsPage* FAccountsPage = nullptr;
  TRulesPage* FRulesPage = nullptr;
  TMailCustomizer* FCustomizer = nullptr;
  TOptionsArea* FOptionsArea = nullptr;
  TGlobalHotKeys* FHotKeys = nullptr;
  QHash<int, QTimer*> FTimers;  // the scheduler's timers by id
  QStackedWidget* pgMain = nullptr;
  QButtonGroup* FPageButtons = nullptr;
  QLabel* FLogo = nullptr;
  QLabel* FStatusPanels[3] = {};
  QPointer<TfrmPassword> FPasswordDialog;
  bool FQuitting = false;  // the saves of the way out are done
  bool FWelcomeQueued = false;
  bool FStarted = false;               // FormCreate has finished
  bool FMailClientPending = false;     // the desktop's mail client is looked up once painted
  bool FHiding = false;                // HideMainWindow is changing the window's state
  bool FPlacedOnScreen = false;        // the first showing has been fitted into the screen
  bool FRaiseErrorOnActivate = false;  // shown just now: an open error window goes on top
};
