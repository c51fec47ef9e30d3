// The main window: its pages and the buttons that choose them, the window's commands
// and tray, showing and hiding, closing and quitting. What the core asks of the pages,
// the tray and the status bar through the port is passed on in frmPopMainPort.cpp,
// which calls into this file and never the other way round.
#include "ui/window/frmPopMain.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/Actions.h"
#include "app/InstanceRequest.h"
#include "app/Lifecycle.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "check/CheckScheduler.h"
#include "commands/HelpCommand.h"
#include "commands/MailClient.h"
#include "commands/ViewedCommands.h"
#include "mail/PluginProtocol.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "platform/Desktop.h"
#include "present/OptionPages.h"
#include "present/TrayState.h"
#include "state/PopMain.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/SignInButton.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/QtText.h"
#include "ui/common/QuickHelpWindow.h"
#include "ui/common/WindowPlacement.h"
#include "ui/lists/AddressBookForm.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MailCustomizer.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/options/GlobalHotKeys.h"
#include "ui/options/OptionsArea.h"
#include "ui/options/OptionsFrame.h"
#include "ui/rules/RulesEditor.h"
#include "ui/rules/RulesPage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPassword.h"

namespace {
// Captions of the five pages; "&&" shows a single "&" on a button.
const char* const PageCaptions[MainPageCount] = {"Review Spam && Junk E-Mail", "Account Settings",
                                                 "Advanced Settings", "Rules", "Allow/Block"};
}  // namespace

TfrmPopMain::TfrmPopMain(QWidget* parent) : QMainWindow(parent), FMain(*this) {
  setWindowTitle(ProductTitle);
  setObjectName("TfrmPopMain");
  resize(700, 554);
  CreatePages();
  CreateActions();
  CreateTray();
  for (QLabel*& panel : FStatusPanels) {
    panel = new QLabel(this);
    statusBar()->addWidget(panel, 1);
  }
  CreateProgressPanel();
  setAcceptDrops(true);  // files dropped here are mailed (SendFilesByMail)
}

TfrmPopMain::~TfrmPopMain() {
  setAcceptDrops(false);
  ReleaseOptionsPage();  // its page may release plug-ins of the state that goes next
  FormDestroy(FMain);
}

void TfrmPopMain::CreatePages() {
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  auto* left = new QVBoxLayout;
  FLogo = new QLabel("Tarnwell", central);
  QFont logoFont = FLogo->font();
  logoFont.setBold(true);
  logoFont.setPointSizeF(logoFont.pointSizeF() * 1.5);
  FLogo->setFont(logoFont);
  FLogo->installEventFilter(this);  // a click on the logo trims the working set
  left->addWidget(FLogo);

  FPageButtons = new QButtonGroup(this);
  FPageButtons->setExclusive(true);
  QToolButton** buttons[] = {&btnSpam, &btnAccounts, &btnSettings, &btnLists};
  const int pages[] = {pgMessages, pgAccounts, pgSettings, pgLists};
  const char* names[] = {"btnSpam", "btnAccounts", "btnSettings", "btnLists"};
  for (int i = 0; i < 4; ++i) {
    QToolButton* button = new QToolButton(central);
    button->setObjectName(names[i]);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Never narrower than the caption (the size hint): a squeezed window scrolls the
    // page, not the buttons. A fixed minimum width would override the hint.
    button->setMinimumHeight(56);
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    FPageButtons->addButton(button, pages[i]);
    left->addWidget(button);
    *buttons[i] = button;
  }
  left->addStretch(1);
  connect(FPageButtons, &QButtonGroup::idClicked, this, &TfrmPopMain::ShowPage);
  layout->addLayout(left);

  pgMain = new QStackedWidget(central);
  for (int i = 0; i < MainPageCount; ++i) {
    auto* placeholder = new QLabel(central);
    placeholder->setAlignment(Qt::AlignCenter);
    pgMain->addWidget(placeholder);
  }
  layout->addWidget(pgMain, 1);
  QAbstractButton* pageButtons[] = {btnSpam, btnAccounts, btnSettings, btnLists};
  for (int i = 0; i < 4; ++i) pageButtons[i]->setText(PageCaptions[pages[i]]);
  for (int i = 0; i < MainPageCount; ++i)
    static_cast<QLabel*>(pgMain->widget(i))->setText(QString(PageCaptions[i]).replace("&&", "&"));
  setCentralWidget(central);
  CreateMailPage();
  CreateListsPages();
  CreateAccountsPage();
  CreateRulesPage(left);
  CreatePageKeys();
  ShowPage(pgMessages);
}

// F1 opens the help's contents and Shift+F1 the help of the page shown, on every page;
// Ctrl+F6 (Ctrl+Shift+F6 backwards) steps through the account tabs of the messages and
// the accounts page. They belong to the window, so they work wherever the focus is.
void TfrmPopMain::CreatePageKeys() {
  auto* contents = new QShortcut(QKeySequence(Qt::Key_F1), this);
  contents->setObjectName("keyHelpContents");
  connect(contents, &QShortcut::activated, this, [this] { HelpCommand(FMain, ""); });
  auto* topic = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
  topic->setObjectName("keyPageHelp");
  connect(topic, &QShortcut::activated, this, [this] { HelpCommand(FMain, PageHelpTopic(ActivePage())); });
  QList<QPointer<QShortcut>> keys = {contents, topic};
  for (const bool backwards : {false, true}) {
    auto* cycle = new QShortcut(
        backwards ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6) : QKeySequence(Qt::CTRL | Qt::Key_F6),
        this);
    connect(cycle, &QShortcut::activated, this, [this, backwards] { CycleAccountTab(backwards); });
    keys.append(cycle);
  }
  // A hot-key field records every key pressed in it, these included. The connection
  // lives as long as the first key (the window's own members may be gone by the time a
  // closing window moves the focus).
  connect(qApp, &QApplication::focusChanged, contents, [keys](QWidget*, QWidget* now) {
    const bool recording = now && now->inherits("THotKeyEdit");
    for (const QPointer<QShortcut>& key : keys)
      if (key) key->setEnabled(!recording);
  });
}

std::string TfrmPopMain::PageHelpTopic(int page) const {
  switch (page) {
    case pgMessages: return "::/mail.htm";
    case pgAccounts: return "accounts.html";
    case pgRules: return "::/rules.htm";
    case pgLists: return "::/contact.htm";
    case pgSettings: {
      const int entry = FOptionsArea ? FOptionsArea->CurrentEntry() : -1;
      return entry >= 0 ? std::string("options.html#") + OptionTreeEntry(entry).Help : "options.html";
    }
    default: return "";
  }
}

void TfrmPopMain::CycleAccountTab(bool backwards) {
  if (ActivePage() == pgMessages && FMailPage) {
    FMailPage->CycleTab(backwards);
  } else if (ActivePage() == pgAccounts && FAccountsPage) {
    QTabBar* tabs = FAccountsPage->tabAccounts;
    const int count = tabs->count();
    // The page asks about unsaved edits when its tab changes, as for a click.
    if (count > 1) tabs->setCurrentIndex((tabs->currentIndex() + (backwards ? count - 1 : 1)) % count);
  }
}

void TfrmPopMain::ApplyLanguage() {
  TranslateForm(this, true);
  ApplyOptionsLanguage();  // the option tree's entries are no widgets of their own
  if (FMailPage) FMailPage->TranslatePage();  // the list's column headers live in its model
  FitPagesToTheirTexts();
}

// A language changes how much room the pages need: the window grows to show them.
void TfrmPopMain::FitPagesToTheirTexts() {
  for (int i = 0; i < MainPageCount; ++i) pgMain->widget(i)->updateGeometry();
  const QScreen* where = screen();
  const QSize area = where ? where->availableGeometry().size() : QSize(1024, 768);
  const QSize wanted = size().expandedTo(minimumSizeHint()).boundedTo(area);
  if (wanted == size()) return;
  resize(wanted);
  KeepInsideAvailableArea(this);  // grown to the right, it may stick out of the screen
}

void TfrmPopMain::FormCreate(const std::vector<std::string>& params) {
  FMain.Run.Params = params;
  // The desktop's default mail client takes a shell script of dozens of processes to
  // look up: a shown window is painted first, lists and all (start-up paints it), and
  // looks it up right after, on this thread, so nothing the user does can meet the
  // setting still empty (the events wait for it). eventFilter: the list's first painting.
  FMailClientPending = true;
  FMailPage->lvMail->viewport()->installEventFilter(this);
  const bool mailClientLater = ::FormCreate(FMain, true);
  // The lists and the autoresponder settings were read just now: show them.
  ReloadListsPage();
  FAutorespondFrame->LoadSettings();
  // The welcome dialog waits for the event loop: start-up itself never blocks on it.
  FStarted = true;
  if (isVisible()) QueueWelcome();
  if (!mailClientLater) {
    FMailClientPending = false;  // looked up for a command-line action, or not wanted
    FMailPage->lvMail->viewport()->removeEventFilter(this);
  } else if (FMailClientPending) {
    LookUpMailClientUnpainted();
  }
}

// The list has not been painted during start-up: a window that starts in the tray or
// minimised looks the mail client up as soon as the event loop runs; a list that is not
// painted for a while (another page shown by a command-line action, a window the
// system does not expose yet) does not hold the lookup back for long.
void TfrmPopMain::LookUpMailClientUnpainted() {
  QTimer::singleShot(MainWindowVisible() ? 3000 : 0, this, &TfrmPopMain::LookUpMailClientNow);
}

void TfrmPopMain::LookUpMailClientNow() {
  if (!FMailClientPending) return;
  FMailClientPending = false;
  FMailPage->lvMail->viewport()->removeEventFilter(this);
  LookUpDesktopMailClient(FMain);
  // The mail-client shortcut shows the icon of the program it starts.
  actStartProgram->setIcon(ProgramIcon(FMain.Settings.Program));
}

void TfrmPopMain::ShowPage(int index) {
  if (index < 0 || index >= MainPageCount) return;
  // Leaving the lists page with unsaved edits asks whether to save them first.
  if (FListsFrame && pgMain->currentIndex() == pgLists && index != pgLists) FListsFrame->LeavePage();
  if (!LeaveAccountsPage(index)) return;  // unsaved account edits: the user cancelled
  LeaveRulesPage(index);
  pgMain->setCurrentIndex(index);
  if (QAbstractButton* button = FPageButtons->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = FPageButtons->checkedButton()) {
    // The rules page has no button: none stays pressed.
    FPageButtons->setExclusive(false);
    checked->setChecked(false);
    FPageButtons->setExclusive(true);
  }
}

int TfrmPopMain::ActivePage() const { return pgMain->currentIndex(); }

QToolButton* TfrmPopMain::PageButton(int page) const {
  if (page == pgRules) return btnRules;
  return qobject_cast<QToolButton*>(FPageButtons->button(page));
}

QAction* TfrmPopMain::Command(TMainCommand command) const {
  switch (command) {
    case TMainCommand::ShowMessages: return actShowMessages;
    case TMainCommand::CheckAll: return actCheckAll;
    case TMainCommand::NewMail: return actNewMail;
    case TMainCommand::StartProgram: return actStartProgram;
    case TMainCommand::AutoCheck: return actAutoCheck;
    case TMainCommand::SuspendSound: return actSuspendSound;
    case TMainCommand::Options: return actOptions;
    case TMainCommand::Help: return actHelp;
    case TMainCommand::Quit: return actQuit;
    case TMainCommand::Rules: return actRules;
  }
  return nullptr;
}

QWidget* TfrmPopMain::Page(int index) const {
  QWidget* slot = pgMain->widget(index);
  if (auto* scroll = qobject_cast<QScrollArea*>(slot)) return scroll->widget();
  return slot;
}

namespace {
// A page's scroll area asks for the room its page needs now, up to what the screen has:
// a page's size changes after it is built (its texts are translated, its fields filled,
// it is polished when first shown), and a minimum taken once, at the start, let the page
// scroll sideways with its fields cut.
class TPageScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize minimumSizeHint() const override {
    if (!widget()) return QScrollArea::minimumSizeHint();
    const QScreen* where = screen();
    const QSize area = where ? where->availableGeometry().size() : QSize(1024, 768);
    const QSize room = (area - QSize(260, 160)).expandedTo(QSize(0, 0));  // page buttons, frame
    return widget()->minimumSizeHint().boundedTo(room);
  }

 protected:
  bool event(QEvent* event) override {
    const bool done = QScrollArea::event(event);
    if (event->type() == QEvent::LayoutRequest) Follow();
    return done;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) Follow();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // The page's needs changed: the window's layout asks again, and a window grown past
  // the screen's edge is moved back inside.
  void Follow() {
    updateGeometry();
    QTimer::singleShot(0, this, [this] {
      if (QWidget* top = window(); top && top->isVisible() && !top->isMinimized())
        KeepInsideAvailableArea(top);
    });
  }
};
}  // namespace

void TfrmPopMain::SetPage(int index, QWidget* page) {
  QWidget* old = pgMain->widget(index);
  const bool current = pgMain->currentIndex() == index;
  // A page larger than a small screen scrolls instead of pushing the window past its edge.
  // The page shows whole where the screen has room for it (the window grows to it).
  auto* scroll = new TPageScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(page);
  pgMain->insertWidget(index, scroll);
  if (old) {
    pgMain->removeWidget(old);
    old->deleteLater();
  }
  if (current) pgMain->setCurrentIndex(index);
}

void TfrmPopMain::ShowMainWindow() {
  if (FMain.Settings.PasswordProtect && FMain.Run.InTray) {
    if (FPasswordDialog) {  // a second request while the password is asked
      FPasswordDialog->raise();
      FPasswordDialog->activateWindow();
      return;
    }
    raise();
    TfrmPassword dialog;  // no parent: it stays while the main window hides
    TranslateForm(&dialog);
    FPasswordDialog = &dialog;
    connect(&dialog, &TfrmPassword::Shown, this, [this] { HideMainWindow(); });
    const int result = dialog.exec();
    FPasswordDialog = nullptr;
    if (result != QDialog::Accepted || dialog.Password().toStdString() != FMain.Settings.Password)
      return;  // the window stays hidden, without a message
  }
  FMain.Run.InTray = false;
  FHiding = true;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  FHiding = false;
  raise();
  activateWindow();
  if (ActivePage() == pgMessages) MarkAccountViewed(FMain, -1);
  if (FStarted) QueueWelcome();
}

void TfrmPopMain::HideMainWindow() {
  FMain.Run.InTray = true;
  FHiding = true;
  // Without a tray to come back from, the window is minimised instead of hidden.
  if (FMain.Settings.MinimizeTray && TrayAvailable())
    hide();
  else if (!isMinimized() || !isVisible())
    showMinimized();
  FHiding = false;
}

void TfrmPopMain::ShowMessagesPage() {
  ShowPage(pgMessages);
  ShowMainWindow();
}

bool TfrmPopMain::MainWindowVisible() const { return isVisible() && !isMinimized(); }

void TfrmPopMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && FRaiseErrorOnActivate) {
    FRaiseErrorOnActivate = false;
    QTimer::singleShot(0, this, &TfrmPopMain::RaiseConnectionError);
  }
  if (event->type() != QEvent::WindowStateChange || FHiding) return;
  if (isMinimized() && !FMain.Run.InTray) {
    // The minimise command hides to the tray instead (after this state change ends).
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) HideMainWindow();
    });
  } else if (!isMinimized() && FMain.Run.InTray && isVisible()) {
    // Restored from the task bar: behind a password it must be asked first.
    if (FMain.Settings.PasswordProtect) {
      QTimer::singleShot(0, this, [this] {
        HideMainWindow();
        ShowMainWindow();
      });
    } else {
      FMain.Run.InTray = false;
    }
  }
}

void TfrmPopMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FPlacedOnScreen) {
    // The first showing: the window manager's frame is known now, keep it all inside.
    FPlacedOnScreen = true;
    QTimer::singleShot(0, this, [this] { KeepInsideAvailableArea(this); });
  }
  // A connection error raised while the window was hidden comes to the front with it,
  // also once the window manager has given the newly shown window the focus.
  FRaiseErrorOnActivate = true;
  QTimer::singleShot(0, this, &TfrmPopMain::RaiseConnectionError);
  if (FStarted) QueueWelcome();
}

void TfrmPopMain::QueueWelcome() {
  if (FMain.Run.FirstRun && !FWelcomeQueued && !FQuitting) {
    FWelcomeQueued = true;  // shown once the window is on screen
    QTimer::singleShot(0, this, [this] {
      FWelcomeQueued = false;
      if (isVisible() && !isMinimized() && !FQuitting) ShowWelcome();
    });
  }
}

void TfrmPopMain::ShowWelcome() {
  ShowPage(pgAccounts);
  TWelcomeForm welcome(QString::fromStdString(FMain.Paths.IniFileName), this);
  TranslateForm(&welcome);
  if (welcome.exec() == QDialog::Accepted) {
    if (welcome.rbImport->isChecked()) {
      RunImportWizard();
    } else {
      RunAccountWizard();
    }
  }
  ShowPage(pgMessages);
}

void TfrmPopMain::closeEvent(QCloseEvent* event) {
  if (FQuitting) {
    event->accept();
    return;
  }
  if (FMain.Settings.CloseMinimize && !FMain.Run.EndingSession) {
    event->ignore();
    HideMainWindow();
    return;
  }
  event->accept();
  Quit();
}

void TfrmPopMain::QuitProgram() { Quit(); }

void TfrmPopMain::Quit() {
  if (!FQuitting) {
    FQuitting = true;
    SaveOnExit(FMain);
  }
  if (FTrayManager) FTrayManager->Tray()->Hide();
  // Modal dialogs (password, welcome) end first, so that no nested loop holds the
  // program; main() also looks at Quitting() when start-up itself was interrupted.
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialog->isHidden()) break;
    dialog->reject();
  }
  QCoreApplication::quit();
}

void TfrmPopMain::EndSession() {
  if (FQuitting) return;
  SaveOnExit(FMain);
  FMain.Run.EndingSession = true;
  if (!close()) Quit();  // a close that did not go through quits all the same
}

void TfrmPopMain::HandleInstanceRequest(int kind, int code) {
  switch (static_cast<TInstanceRequestKind>(kind)) {
    case TInstanceRequestKind::Show: ShowMainWindow(); break;
    case TInstanceRequestKind::Action: ExecuteAction(FMain, code & 0xFF); break;
    case TInstanceRequestKind::Quit: QuitProgram(); break;
  }
}

void TfrmPopMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmPopMain::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(path.toStdString());
  SendFilesByMail(files);  // without a compose facility nothing happens
}

bool TfrmPopMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FLogo && event->type() == QEvent::MouseButtonRelease) TrimWorkingSet();
  // The list's first painting: the lookup follows once this painting has been shown.
  if (FMailClientPending && event->type() == QEvent::Paint && watched == FMailPage->lvMail->viewport())
    QTimer::singleShot(0, this, &TfrmPopMain::LookUpMailClientNow);
  return QMainWindow::eventFilter(watched, event);
}

int TfrmPopMain::ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) {
  return ::ShowMessageDlg(text, kind, buttons, 0, this);
}

void TfrmPopMain::ApplyStayOnTop() { setWindowFlag(Qt::WindowStaysOnTopHint, FMain.Settings.OnTop); }

// ---- the message list page (page 0), its commands and account tabs ----

void TfrmPopMain::CreateMailPage() {
  FMailPage = new TMessageListPage(FMain);
  FMailCommands = new TMailCommands(FMain, FMailPage);
  SetPage(pgMessages, FMailPage);
  // The window's own "New" carries Ctrl+N; the page's item runs the same command.
  FMailPage->actNewMail->setShortcut(QKeySequence());
  connect(FMailPage->actCheck, &QAction::triggered, this,
          [this] { CheckCommand(FMain, QApplication::queryKeyboardModifiers() & Qt::ShiftModifier); });
  connect(FMailPage->actCheckAll, &QAction::triggered, this, [this] { CheckAllCommand(FMain); });
  // Preview (tool bar, Space, double click, list menu): the first selected row.
  connect(FMailPage->actPreview, &QAction::triggered, this, [this] {
    const std::vector<TItemKey> keys = FMailPage->SelectedKeys();
    if (keys.empty())
      ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
    else
      TfrmPreview::OpenPreview(FMain, FMailPage->SelectedAccount(), keys.front(), this);
  });
  connect(FMailPage, &TMessageListPage::HelpRequested, this,
          [this](bool topic) { HelpCommand(FMain, topic ? "::/mail.htm" : ""); });
  connect(FMailPage, &TMessageListPage::AccountSelected, this, [this](int) {
    if (!FMain.Run.InTray && ActivePage() == pgMessages) MarkAccountViewed(FMain, -1);
    UpdateTrayIcon();
  });
  connect(FMailPage, &TMessageListPage::AccountMoved, this, [this](int, int) {
    FillRuleAccountChoice();
    ShowRules(false);
  });
}

void TfrmPopMain::ShowAccountMessages(int account) {
  if (!FMailPage) return;
  FMailPage->ShowAccountMessages(account);
  UpdateTrayIcon();
  // Shown on the Mail page of a visible window: the user has now seen them.
  if (!FMain.Run.InTray && ActivePage() == pgMessages) MarkAccountViewed(FMain, -1);
}

// ---- the accounts page (page 1), the account wizard and the import ----

void TfrmPopMain::CreateAccountsPage() {
  FAccountsPage = new TAccountsPage(FMain);
  SetPage(pgAccounts, FAccountsPage);
  connect(FAccountsPage, &TAccountsPage::AccountsChanged, this, [this] {
    if (FMailPage) FMailPage->RebuildTabs();
    UpdateTrayIcon();
  });
  connect(FAccountsPage, &TAccountsPage::AccountDeleted, this, [this] {
    if (FMailPage) FMailPage->SelectAccount(1);
    ShowAccountMessages(1);
  });
  connect(FAccountsPage, &TAccountsPage::WizardRequested, this, &TfrmPopMain::RunAccountWizard);
  connect(FAccountsPage, &TAccountsPage::ImportRequested, this, &TfrmPopMain::RunImportWizard);
  connect(FAccountsPage, &TAccountsPage::HelpRequested, this,
          [this] { HelpCommand(FMain, "accounts.html"); });
  // Reordering on the message list renumbers the accounts: the page follows.
  connect(FMailPage, &TMessageListPage::AccountMoved, this, [this](int, int) {
    FAccountsPage->RebuildTabs();
    if (!FAccountsPage->AccountChanged()) FAccountsPage->ShowAccountPage(FAccountsPage->SelectedTab() + 1);
  });
}

bool TfrmPopMain::LeaveAccountsPage(int index) {
  if (!FAccountsPage || pgMain->currentIndex() != pgAccounts || index == pgAccounts) return true;
  if (FAccountsPage->LeavePage()) return true;
  // The button of the page that was asked for must not stay pressed.
  if (QAbstractButton* button = FPageButtons->button(pgAccounts)) button->setChecked(true);
  return false;
}

void TfrmPopMain::RunAccountWizard() {
  if (!FAccountsPage) return;
  {
    TformSetup wizard(FMain, *FAccountsPage, this);
    wizard.exec();
  }
  ShowPage(pgMessages);
}

void TfrmPopMain::RunImportWizard() {
  // The import appends accounts: unsaved edits and a pending new account are settled first.
  if (FAccountsPage && !FAccountsPage->LeavePage()) return;
  TImportWizardForm wizard(FMain, this);
  wizard.exec();
}

// ---- the rules page (page 3), "Rules ...", the customisable bars ----

void TfrmPopMain::CreateRulesPage(QVBoxLayout* leftColumn) {
  FRulesPage = new TRulesPage(FMain);
  SetPage(pgRules, FRulesPage);
  actRules = new QAction("Rules ...", this);
  actRules->setObjectName("actRules");
  actRules->setIconText(actRules->text());  // the button keeps the "..."
  connect(actRules, &QAction::triggered, this, [this] {
    ShowPage(pgRules);
    ShowMainWindow();
  });
  // Under the four page buttons; the rules page itself has no pressed button.
  btnRules = new QToolButton(centralWidget());
  btnRules->setObjectName("btnRules");
  btnRules->setDefaultAction(actRules);
  btnRules->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnRules->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btnRules->setAutoRaise(true);
  leftColumn->insertWidget(leftColumn->indexOf(btnLists) + 1, btnRules);

  TRulesEditor* editor = FRulesPage->Editor();
  connect(editor, &TRulesEditor::HelpRequested, this, [this] { HelpCommand(FMain, "::/rules.htm"); });
  // A rule made from the senders of the list opens the rules page on it.
  connect(FMailCommands, &TMailCommands::SenderRulesAdded, this, [this] {
    ShowPage(pgRules);
    ShowMainWindow();
    RulesEditor()->SelectRule(RulesEditor()->lstRules->count() - 1);
  });
  // The preview follows the messages listed.
  connect(FMailPage->Model, &QAbstractItemModel::modelReset, editor, &TRulesEditor::UpdatePreview);

  FCustomizer = new TMailCustomizer(FMailPage);
}

void TfrmPopMain::LeaveRulesPage(int index) {
  if (!FRulesPage) return;
  if (pgMain->currentIndex() == pgRules && index != pgRules) FRulesPage->Editor()->LeavePage();
  if (index == pgRules) FRulesPage->TakeBack();
}

QWidget* TfrmPopMain::RulesEditorPanel() const { return FRulesPage ? FRulesPage->Editor() : nullptr; }

void TfrmPopMain::ReturnRulesEditorPanel() {
  if (FRulesPage) FRulesPage->TakeBack();
}

TRulesEditor* TfrmPopMain::RulesEditor() const { return FRulesPage ? FRulesPage->Editor() : nullptr; }

void TfrmPopMain::ShowRules(bool canSave) {
  if (FRulesPage) FRulesPage->Editor()->ShowRules(canSave);
}

void TfrmPopMain::FillRuleAccountChoice() {
  if (FRulesPage) FRulesPage->Editor()->FillRuleAccountChoice();
}

// ---- the lists page ("Allow/Block") and the autoresponder panel ----

void TfrmPopMain::CreateListsPages() {
  FListsFrame = new TframeWhiteBlack(FMain);
  FListsFrame->setObjectName("frameWhiteBlack");
  SetPage(pgLists, FListsFrame);
  FAutorespondFrame = new TframeAutorespond(FMain);
  FAutorespondFrame->setObjectName("frameAutorespond");
  CreateOptionsPage();  // the autoresponder panel is entry 6 of its tree

  // "Import Address Book": the wizard, shown modally and released.
  connect(FListsFrame, &TframeWhiteBlack::addressBookClicked, this, [this] {
    TAddressBookForm form(FMain, this);
    form.exec();
  });
  // "&Help": the help page of the lists (the topic of this page).
  connect(FListsFrame, &TframeWhiteBlack::helpClicked, this,
          [this] { HelpCommand(FMain, "::/contact.htm"); });
  // "Quick Help": what the two lists do; a press into a memo shows that list's own text.
  connect(FListsFrame, &TframeWhiteBlack::quickHelpClicked, this, [this] {
    QuickHelp::Show(this, Tr("Quick Help"), FListsFrame->QuickHelpText(), FMain.Settings.OnTop);
  });
  connect(FListsFrame, &TframeWhiteBlack::memoPressed, this, [this](const QString& hint) {
    QToolTip::showText(QCursor::pos(), hint, FListsFrame);
    QuickHelp::UpdateIfShown(this, Tr("Quick Help"), hint);
  });
}

// The memos are reloaded even when the page is not shown, so that it never shows
// stale lists when the user switches to it later.
void TfrmPopMain::ReloadListsPage() {
  if (!FListsFrame) return;
  FListsFrame->ReloadLists();
  if (!FMain.Lists.Unsaved) FListsFrame->ListsSaved();
}

// ---- the "Advanced Settings" page, what follows the options, hot keys ----

void TfrmPopMain::CreateOptionsPage() {
  FHotKeys = new TGlobalHotKeys(this);
  TGlobalHotKeys* hotKeys = FHotKeys;
  TframeOptions::HotKeysAvailable = [hotKeys] { return hotKeys->Available(); };
  connect(FHotKeys, &TGlobalHotKeys::Activated, this, [this](int id) {
    const int32_t actions[] = {FMain.Settings.HotKeyAction1, FMain.Settings.HotKeyAction2,
                               FMain.Settings.HotKeyAction3, FMain.Settings.HotKeyAction4};
    if (id >= 1 && id <= 4) ExecuteAction(FMain, actions[id - 1]);
  });
  FOptionsArea = new TOptionsArea(FMain, FAutorespondFrame);
  FOptionsArea->RulesPanel = [this] { return RulesEditorPanel(); };
  FOptionsArea->ReturnRulesPanel = [this] { ReturnRulesEditorPanel(); };
  connect(FOptionsArea, &TOptionsArea::HelpRequested, this, [this](int entry, bool) {
    std::string topic = "options.html";
    if (entry >= 0) topic += std::string("#") + OptionTreeEntry(entry).Help;
    HelpCommand(FMain, topic);
  });
  SetPage(pgSettings, FOptionsArea);
}

void TfrmPopMain::ApplyOptionsLanguage() {
  if (FOptionsArea) FOptionsArea->Retranslate();
}

void TfrmPopMain::ReleaseOptionsPage() {
  if (FOptionsArea) FOptionsArea->SelectEntry(-1);
}

void TfrmPopMain::RegisterHotKeys() {
  const TSettings& s = FMain.Settings;
  const int32_t values[4] = {s.HotKey1, s.HotKey2, s.HotKey3, s.HotKey4};
  const QList<int> refused = FHotKeys->Register(values);
  if (FOptionsArea) FOptionsArea->SetRefusedHotKeys(FHotKeys->Available() ? refused : QList<int>());
}

void TfrmPopMain::ApplyOptions(bool saved) {
  FTrayManager->ApplySettings();
  if (FAccountsPage) FAccountsPage->ApplyOptions();  // the interval shows with TimerAccount
  // The mail-client shortcut shows the icon of the program it starts.
  actStartProgram->setIcon(ProgramIcon(FMain.Settings.Program));
  // Timers follow Interval and TimerAccount (at start-up the start-up check sets them).
  if (FStarted) SetupAccountTimers(FMain);
  RegisterHotKeys();
  if (saved) {
    ApplyLanguage();
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (onTop != FMain.Settings.OnTop) {
      const bool visible = isVisible();
      ApplyStayOnTop();
      if (visible) show();  // changing the flag hides a window
    }
  }
  if (FOptionsArea) FOptionsArea->OptionsApplied();
  if (TRulesEditor* editor = RulesEditor()) editor->OptionsApplied();
  if (FMailPage) FMailPage->SetMultilineTabs(FMain.Settings.MultilineAccounts);
  if (FStarted) UpdateTrayIcon();
}

// ---- the tray menu's commands and the tray ----

void TfrmPopMain::CreateActions() {
  auto make = [this](const char* name, const char* text) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    return action;
  };
  actShowMessages = make("actShowMessages", "&Review Spam && Junk E-Mail...");
  actCheckAll = make("actCheckAll", "Check &All");
  actNewMail = make("actNewMail", "New");
  actNewMail->setShortcut(QKeySequence("Ctrl+N"));
  actStartProgram = make("actStartProgram", "Shortcut to &E-Mail Client");
  actAutoCheck = make("actAutoCheck", "A&utoCheck Enabled");
  actAutoCheck->setCheckable(true);
  actSuspendSound = make("actSuspendSound", "&Suspend Sound");
  actSuspendSound->setCheckable(true);
  actOptions = make("actOptions", "Advanced Settings...");
  actHelp = make("actHelp", "About");
  actHelp->setVisible(false);  // "About" is kept hidden and does nothing
  actQuit = make("actQuit", "Quit");
  addAction(actNewMail);  // its shortcut works while the window has the focus

  connect(actShowMessages, &QAction::triggered, this, [this] { ShowMessagesPage(); });
  connect(actCheckAll, &QAction::triggered, this, [this] { CheckAllAccounts(FMain); });
  connect(actNewMail, &QAction::triggered, this, [this] { actNewMailExecute(FMain); });
  connect(actStartProgram, &QAction::triggered, this, [this] { actStartProgramExecute(FMain); });
  connect(actAutoCheck, &QAction::triggered, this, [this] { AutoCheckCommand(FMain); });
  connect(actSuspendSound, &QAction::triggered, this,
          [this] { FMain.SetSuspendSound(!FMain.Run.SoundSuspended); });
  connect(actOptions, &QAction::triggered, this, [this] {
    ShowPage(pgSettings);
    ShowMainWindow();
  });
  connect(actQuit, &QAction::triggered, this, [this] { QuitProgram(); });
}

void TfrmPopMain::CreateTray() {
  FTrayManager = new TTrayManager(FMain, this);
  mnuTray = FTrayManager->mnuTray;
  FTrayManager->SetMenuActions({actShowMessages, actCheckAll, actNewMail, nullptr, actStartProgram, nullptr,
                                actAutoCheck, actSuspendSound, actOptions, actHelp, nullptr, actQuit});
  // The check items show the state held by the core, whoever changed it.
  connect(mnuTray, &QMenu::aboutToShow, this, [this] {
    actAutoCheck->setChecked(FMain.Run.AutoCheckEnabled);
    actSuspendSound->setChecked(FMain.Run.SoundSuspended);
  });
  // The information pop-up's three buttons run the window's commands.
  FTrayManager->SetInfoActions(FMailPage->actStartProgram, actShowMessages, FMailPage->actMarkViewed);
  connect(FTrayManager, &TTrayManager::ActionRequested, this,
          [this](int code) { ExecuteAction(FMain, code); });
  // The sign-in notice's action: the window on the account's page, its sign-in started.
  connect(FTrayManager, &TTrayManager::SignInRequested, this, [this](int accountId) {
    const int n = FMain.Accounts.NumberOf(accountId);
    if (n == 0 || !FAccountsPage) return;
    ShowMainWindow();
    ShowPage(pgAccounts);
    if (pgMain->currentIndex() != pgAccounts) return;  // the user kept unsaved edits elsewhere
    FAccountsPage->ShowAccountPage(n);
    FAccountsPage->btnSignIn->SignInAgain();
  });
  FTrayManager->Tray()->Show();
}

bool TfrmPopMain::TrayAvailable() const { return TTrayIcon::TrayAvailable(); }

void TfrmPopMain::UpdateTrayIcon() {
  FTrayManager->UpdateTrayIcon();
  actAutoCheck->setChecked(FMain.Run.AutoCheckEnabled);
  actSuspendSound->setChecked(FMain.Run.SoundSuspended);
}

// ---- an account check: the progress panel, its Stop button, Esc, the error window ----

void TfrmPopMain::CreateProgressPanel() {
  FProgressPanel = new QWidget(this);
  FProgressPanel->setObjectName("pnlProgress");
  auto* layout = new QHBoxLayout(FProgressPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  FProgressBar = new QProgressBar(FProgressPanel);
  FProgressBar->setObjectName("barProgress");
  FProgressBar->setTextVisible(false);
  FProgressBar->setMaximumWidth(160);
  FProgressBar->setRange(0, 1);
  FProgressBar->setValue(0);
  btnStop = new QToolButton(FProgressPanel);
  btnStop->setObjectName("btnStop");
  btnStop->setText("Stop");
  btnStop->setToolTip("Stop and disconnect.");
  connect(btnStop, &QToolButton::clicked, this, &TfrmPopMain::StopClick);
  layout->addWidget(FProgressBar);
  layout->addWidget(btnStop);
  statusBar()->addPermanentWidget(FProgressPanel);
  FProgressPanel->hide();

  // Esc anywhere in the main window (dialogs keep their own Esc).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TfrmPopMain::EscapePressed);
}

void TfrmPopMain::RaiseConnectionError() {
  if (!FConnectionError || !FConnectionError->isVisible()) return;
  if (isVisible() && windowHandle() && FConnectionError->windowHandle())
    FConnectionError->windowHandle()->setTransientParent(windowHandle());
  FConnectionError->raise();
  if (isVisible() && !isMinimized()) FConnectionError->activateWindow();
}

void TfrmPopMain::StopClick() {
  if (!CancelChecksWaitingForPreview()) StopChecking(FMain);
}

// While a preview downloads, the checks asked for meanwhile wait in the queue (they need
// the connection the preview holds). Stop calls them off; the download is the preview
// window's own and goes on (its window has a Stop of its own).
bool TfrmPopMain::CancelChecksWaitingForPreview() {
  if (!FMain.Run.Busy.Is(TBusyKind::Preview) || FMain.Run.Busy.Checking()) return false;
  while (!FMain.Run.CheckQueue.Empty()) {
    const int n = FMain.Accounts.NumberOf(FMain.Run.CheckQueue.Pop());
    if (n < 1) continue;
    FMain.Account(n).Status = Translate("User Aborted.");
    UpdateAccountTab(n, false);
  }
  ShowProgressPanel(false);
  return true;
}

void TfrmPopMain::EscapePressed() {
  if (CancelChecksWaitingForPreview()) return;
  bool open = FMain.Run.Busy.Any();
  for (int n = 1; n <= FMain.Accounts.Count() && !open; ++n) {
    TPluginProtocol* proto = FMain.Account(n).ProtocolObj;
    try {
      open = proto && proto->Connected();
    } catch (...) {}
  }
  StopChecking(FMain);
  if (!open) HideMainWindow();
}
