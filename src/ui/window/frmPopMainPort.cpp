// The port's requests that the main window passes on to a page, the tray, the status
// bar or a timer. Nothing in the window itself calls these.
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
#include "present/TrayState.h"
#include "state/PopMain.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/WindowPlacement.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MailCustomizer.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/rules/RulesEditor.h"
#include "ui/rules/RulesPage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPassword.h"

// ---- dialogs, the cursor, documents, the work area, the window's layout ----

void TfrmPopMain::ProcessMessages() { QCoreApplication::processEvents(); }

void TfrmPopMain::ShowMessageModeless(const std::string& text, TMsgDlgType kind) {
  ::ShowMessageModeless(text, kind, mbOK);
}

bool TfrmPopMain::AskYesNo(const std::string& caption, const std::string& text) {
  return QMessageBox::question(this, QString::fromStdString(caption), QString::fromStdString(text)) ==
         QMessageBox::Yes;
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

void TfrmPopMain::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  if (FMailPage) FMailPage->SetBusy(busy);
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
  FitPagesToTheirTexts();  // the accounts, read since the language was applied, have tabs now
  QSize size(settings.WindowWidth, settings.WindowHeight);
  const TSettings never;
  if (size == QSize(never.WindowWidth, never.WindowHeight)) {
    // Never resized (the first run): room for whole addresses in the list and whole paths
    // in the options, on a 1024 x 768 screen with a panel and the window's frame. The
    // window, placed for the smaller size, is moved back inside the screen below.
    const QScreen* where = screen();
    const QSize area = where ? where->availableGeometry().size() : QSize(1024, 768);
    size = QSize(960, 660).boundedTo(area - QSize(48, 88));
  }
  // Never smaller than what the pages need (the stored size of an older layout or of
  // another language, or the first run's default).
  resize(size.expandedTo(minimumSizeHint()));
  if (settings.WindowLeft != kUnsetPosition && settings.WindowTop != kUnsetPosition)
    move(settings.WindowLeft, settings.WindowTop);
  KeepInsideAvailableArea(this);  // frame and panels included, on any screen size
  if (FMailPage) FMailPage->ApplyColumns(settings);
}

void TfrmPopMain::SetStatusText(int panel, const std::string& text) {
  if (panel >= 0 && panel < 3) FStatusPanels[panel]->setText(QString::fromStdString(text));
}

// ---- an account check ----

void TfrmPopMain::ShowConnectionError(int account, const std::string& text) {
  QString name;
  if (account >= 1 && account <= FMain.Accounts.Count())
    name = QString::fromStdString(FMain.Account(account).Name);
  // One window at a time: a later error (another account in the same pass, or the
  // next timer check) updates the open window instead of piling up new ones.
  if (!FConnectionError) {
    FConnectionError = new TfrmConnectionError(this);
    FConnectionError->setAttribute(Qt::WA_DeleteOnClose);
    TranslateForm(FConnectionError);
  }
  FConnectionError->SetError(name, QString::fromStdString(text));
  ShowConnectionErrorOnTop();
}

// Hidden in the tray, the window stands alone as a notice; beside a shown main window it
// comes on top of it, focused. While a modal dialog is open (the account wizard, a
// question) it waits: shown then, it would open behind the dialog, unseen and out of
// reach until the dialog closes.
void TfrmPopMain::ShowConnectionErrorOnTop() {
  if (!FConnectionError) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != FConnectionError && !FConnectionError->isAncestorOf(modal)) {
    if (!FConnectionErrorWaits) {
      FConnectionErrorWaits = true;
      QTimer::singleShot(300, this, [this] {
        FConnectionErrorWaits = false;
        ShowConnectionErrorOnTop();
      });
    }
    return;
  }
  FConnectionError->show();
  RaiseConnectionError();
}

TfrmConnectionError* TfrmPopMain::ConnectionErrorWindow() const { return FConnectionError.data(); }

void TfrmPopMain::ShowProgressPanel(bool visible) {
  if (!visible) FProgressBar->setRange(0, 1), FProgressBar->setValue(0);
  FProgressPanel->setVisible(visible);
}

void TfrmPopMain::SetProgress(long long done, long long total) {
  // A total of 0 (the start of a check, an empty mailbox) shows an empty bar. Counts
  // are scaled into int range so a huge byte total cannot overflow the bar.
  if (total <= 0) {
    FProgressBar->setRange(0, 1);
    FProgressBar->setValue(0);
    return;
  }
  const long long scale = total > 1000000 ? total / 1000000 + 1 : 1;
  FProgressBar->setRange(0, static_cast<int>(total / scale));
  FProgressBar->setValue(static_cast<int>(std::clamp(done, 0LL, total) / scale));
}

// The page buttons are plain tool buttons whose hover state Qt clears by itself when
// the cursor comes back, so nothing stays highlighted after the busy cursor.
void TfrmPopMain::ResetToolbarHighlight() {}

// ---- the message list's account tabs ----

void TfrmPopMain::AddAccountTab(int account) {
  if (FMailPage) FMailPage->RebuildTabs();
  if (FAccountsPage) FAccountsPage->RebuildTabs();
}

void TfrmPopMain::UpdateAccountTab(int account, bool checking) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  if (FMailPage) FMailPage->UpdateAccountTab(account, checking ? 1 : 0);
  if (checking) {
    FTrayManager->ShowCheckingIcon(account);
    FTrayManager->Tray()->SetHint(CheckingHint(FMain.Account(account).Name, Translate));
  } else {
    UpdateTrayIcon();
  }
  // A check that waits for a preview download shows as running, with Stop to call it off.
  if (FMain.Run.Busy.Is(TBusyKind::Preview) && !FMain.Run.CheckQueue.Empty() &&
      !FProgressPanel->isVisible()) {
    FProgressBar->setRange(0, 0);
    FProgressPanel->setVisible(true);
  }
  // Let the change show during a long check.
  QApplication::processEvents();
}

void TfrmPopMain::ShowDeletingTab(int account) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  if (FMailPage) FMailPage->UpdateAccountTab(account, 2);
  FTrayManager->ShowBusyIcon();
  QApplication::processEvents();
}

void TfrmPopMain::ClearMessageList() {
  if (FMailPage) FMailPage->ClearList();
}

int TfrmPopMain::SelectedAccountTab() const { return FMailPage ? FMailPage->SelectedAccount() - 1 : -1; }

bool TfrmPopMain::MessagesPageActive() const { return ActivePage() == pgMessages; }

// ---- a change of the state, the accounts page, the customisable bars ----

void TfrmPopMain::StateChanged(TStateChange what) {
  switch (what) {
    case TStateChange::OptionsLoaded: ApplyOptions(false); break;
    case TStateChange::OptionsSaved: ApplyOptions(true); break;
    case TStateChange::Accounts: FillRuleAccountChoice(); break;
    case TStateChange::RulesSaved: ShowRules(false); break;
    case TStateChange::RulesUnsaved: ShowRules(true); break;
    case TStateChange::Lists: ReloadListsPage(); break;
    case TStateChange::Protocols: ProtocolListChanged(); break;
  }
}

void TfrmPopMain::ProtocolListChanged() {
  if (FAccountsPage) FAccountsPage->ProtocolListChanged();
}

void TfrmPopMain::ShowAccountPage(int account) {
  if (FAccountsPage) FAccountsPage->ShowAccountPage(account);
}

void TfrmPopMain::EnableAccountFields(bool enabled) {
  if (FAccountsPage) FAccountsPage->EnableAccountFields(enabled);
}

void TfrmPopMain::LoadToolbarLayout(const std::string& fileName) {
  if (FCustomizer) FCustomizer->Load(QString::fromStdString(fileName));
}

// ---- the tray, sounds and the scheduler's timers ----

void TfrmPopMain::PopupTrayMenu() {
  mnuTray->popup(QCursor::pos());
  mnuTray->activateWindow();
}

void TfrmPopMain::ResetTrayIcon() { FTrayManager->ResetTrayIcon(); }

void TfrmPopMain::ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                              int seconds) {
  FTrayManager->ShowBalloon(title, text, seconds, kind);
}

void TfrmPopMain::ShowMailInfo(bool onlyWithMail) { FTrayManager->ShowMailInfo(onlyWithMail); }

void TfrmPopMain::CloseMailInfo() { FTrayManager->CloseMailInfo(); }

void TfrmPopMain::ShowImportantMessages(int account) { FTrayManager->ShowImportantMessages(account); }

void TfrmPopMain::NotifySignInNeeded(int account) { FTrayManager->NotifySignInNeeded(account); }

void TfrmPopMain::NotifyNewMail(int account) { ::NotifyNewMail(FMain, account); }

void TfrmPopMain::PlaySoundFile(const std::string& path) { FTrayManager->PlaySound(path); }

void TfrmPopMain::StartTimer(int id, int intervalMs, bool singleShot) {
  QTimer*& timer = FTimers[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { TimerFired(FMain, id); });
  }
  timer->setSingleShot(singleShot);
  timer->start(intervalMs);
}

void TfrmPopMain::StopTimer(int id) {
  if (QTimer* timer = FTimers.value(id)) timer->stop();
}
