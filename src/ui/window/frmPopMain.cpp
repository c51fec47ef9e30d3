#include "ui/window/frmPopMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Actions.h"
#include "app/InstanceRequest.h"
#include "app/Lifecycle.h"
#include "commands/ViewedCommands.h"
#include "platform/Desktop.h"
#include "model/Settings.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/messages/MessageListPage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"
#include "ui/window/WelcomeForm.h"
#include "ui/common/WindowPlacement.h"
#include "ui/window/frmPassword.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/lists/FrameWhiteBlack.h"

namespace {
// Captions of the five pages; "&&" shows a single "&" on a button.
const char* const PageCaptions[MainPageCount] = {
    "Review Spam && Junk E-Mail", "Account Settings", "Advanced Settings", "Rules", "Allow/Block"};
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
  ShowPage(pgMessages);
}

void TfrmPopMain::ApplyLanguage() {
  TranslateForm(this, true);
  ApplyOptionsLanguage();  // the option tree's entries are no widgets of their own
}

void TfrmPopMain::FormCreate(const std::vector<std::string>& params) {
  FMain.Params = params;
  ::FormCreate(FMain);
  // The lists and the autoresponder settings were read just now: show them.
  ReloadListsPage();
  FAutorespondFrame->LoadSettings();
  // The welcome dialog waits for the event loop: start-up itself never blocks on it.
  FStarted = true;
  if (isVisible()) QueueWelcome();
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

QWidget* TfrmPopMain::Page(int index) const {
  QWidget* slot = pgMain->widget(index);
  if (auto* scroll = qobject_cast<QScrollArea*>(slot)) return scroll->widget();
  return slot;
}

void TfrmPopMain::SetPage(int index, QWidget* page) {
  QWidget* old = pgMain->widget(index);
  const bool current = pgMain->currentIndex() == index;
  // A page larger than a small screen scrolls instead of pushing the window past its edge.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(page);
  // The page shows whole where the screen has room for it (the window grows to it).
  if (const QScreen* where = screen()) {
    const QSize room = where->availableGeometry().size() - QSize(260, 160);  // page buttons, frame
    scroll->setMinimumSize(page->minimumSizeHint().boundedTo(room.expandedTo(QSize(0, 0))));
  }
  pgMain->insertWidget(index, scroll);
  if (old) {
    pgMain->removeWidget(old);
    old->deleteLater();
  }
  if (current) pgMain->setCurrentIndex(index);
}

// ---- showing and hiding ----

void TfrmPopMain::ShowMainWindow() {
  if (FMain.Settings.PasswordProtect && FMain.FInTray) {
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
    if (result != QDialog::Accepted ||
        dialog.Password().toStdString() != FMain.Settings.Password)
      return;  // the window stays hidden, without a message
  }
  FMain.FInTray = false;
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
  FMain.FInTray = true;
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
  if (isMinimized() && !FMain.FInTray) {
    // The minimise command hides to the tray instead (after this state change ends).
    QTimer::singleShot(0, this, [this] { if (isMinimized()) HideMainWindow(); });
  } else if (!isMinimized() && FMain.FInTray && isVisible()) {
    // Restored from the task bar: behind a password it must be asked first.
    if (FMain.Settings.PasswordProtect) {
      QTimer::singleShot(0, this, [this] {
        HideMainWindow();
        ShowMainWindow();
      });
    } else {
      FMain.FInTray = false;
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
  if (FMain.FFirstRun && !FWelcomeQueued && !FQuitting) {
    FWelcomeQueued = true;  // shown once the window is on screen
    QTimer::singleShot(0, this, [this] {
      FWelcomeQueued = false;
      if (isVisible() && !isMinimized() && !FQuitting) ShowWelcome();
    });
  }
}

void TfrmPopMain::ShowWelcome() {
  ShowPage(pgAccounts);
  TWelcomeForm welcome(QString::fromStdString(FMain.FIniFileName), this);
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

// ---- closing, quitting, the end of the session ----

void TfrmPopMain::closeEvent(QCloseEvent* event) {
  if (FQuitting) {
    event->accept();
    return;
  }
  if (FMain.Settings.CloseMinimize && !FMain.FEndingSession) {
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
  FMain.FEndingSession = true;
  if (!close()) Quit();  // a close that did not go through quits all the same
}

void TfrmPopMain::HandleInstanceRequest(int kind, int code) {
  switch (static_cast<TInstanceRequestKind>(kind)) {
    case TInstanceRequestKind::Show: ShowMainWindow(); break;
    case TInstanceRequestKind::Action: ExecuteAction(FMain, code & 0xFF); break;
    case TInstanceRequestKind::Quit: QuitProgram(); break;
  }
}

// ---- dropped files ----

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
  return QMainWindow::eventFilter(watched, event);
}

// ---- the rest of TUserInterface ----

void TfrmPopMain::ProcessMessages() { QCoreApplication::processEvents(); }

int TfrmPopMain::ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) {
  return ::ShowMessageDlg(text, kind, buttons, 0, this);
}

void TfrmPopMain::ShowMessageModeless(const std::string& text, TMsgDlgType kind) {
  ::ShowMessageModeless(text, kind, mbOK);
}

bool TfrmPopMain::AskYesNo(const std::string& caption, const std::string& text) {
  return QMessageBox::question(this, QString::fromStdString(caption),
                               QString::fromStdString(text)) == QMessageBox::Yes;
}

void TfrmPopMain::SetStatusText(int panel, const std::string& text) {
  if (panel >= 0 && panel < 3) FStatusPanels[panel]->setText(QString::fromStdString(text));
}

void TfrmPopMain::SetBusyCursor(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
  if (FMailPage) FMailPage->SetBusy(busy);
}

void TfrmPopMain::OpenDocument(const std::string& pathOrUrl) {
  const QString text = QString::fromStdString(pathOrUrl);
  QDesktopServices::openUrl(QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile));
}

void TfrmPopMain::WorkArea(int& width, int& height) const {
  QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
  const QRect area = current ? current->availableGeometry() : QRect(0, 0, 1024, 768);
  width = area.width();
  height = area.height();
}

void TfrmPopMain::GetWindowState(TSettings& settings) {
  const QRect normal = isMinimized() || !isVisible() ? normalGeometry() : geometry();
  const QRect frame = frameGeometry();
  settings.WindowLeft = isVisible() && !isMinimized() ? frame.x() : normal.x();
  settings.WindowTop = isVisible() && !isMinimized() ? frame.y() : normal.y();
  settings.WindowWidth = normal.width();
  settings.WindowHeight = normal.height();
  if (FMailPage) FMailPage->StoreColumns(settings);
}

void TfrmPopMain::ApplyWindowState(const TSettings& settings) {
  resize(settings.WindowWidth, settings.WindowHeight);
  if (settings.WindowLeft != kUnsetPosition && settings.WindowTop != kUnsetPosition)
    move(settings.WindowLeft, settings.WindowTop);
  KeepInsideAvailableArea(this);  // frame and panels included, on any screen size
  if (FMailPage) FMailPage->ApplyColumns(settings);
}

void TfrmPopMain::ApplyStayOnTop() {
  setWindowFlag(Qt::WindowStaysOnTopHint, FMain.Settings.OnTop);
}

