// The main window's commands of the tray menu, the tray (through TTrayManager) and
// the scheduler's timers.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTimer>

#include "app/Actions.h"
#include "commands/MailClient.h"
#include "check/CheckScheduler.h"
#include "ui/messages/MessageListPage.h"
#include "ui/tray/TrayIcon.h"
#include "ui/tray/TrayManager.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/window/frmPopMain.h"

// Must run before CreateTray, which hands these actions to the tray menu. Must also run before any
// UpdateTrayIcon call, which sets the two checkable actions. Each action is owned by the window.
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
  // A QAction's shortcut fires only once the action is added to a widget. The mail page's own New
  // item has its shortcut cleared, so Ctrl+N belongs to this action alone.
  addAction(actNewMail);  // its shortcut works while the window has the focus

  connect(actShowMessages, &QAction::triggered, this, [this] { ShowMessagesPage(); });
  connect(actCheckAll, &QAction::triggered, this, [this] { CheckAllAccounts(FMain); });
  connect(actNewMail, &QAction::triggered, this, [this] { actNewMailExecute(FMain); });
  connect(actStartProgram, &QAction::triggered, this, [this] { actStartProgramExecute(FMain); });
  connect(actAutoCheck, &QAction::triggered, this, [this] { AutoCheckCommand(FMain); });
  // Toggles from the core's SoundSuspended, not from the action's checked state, so the core stays
  // the one record of the setting.
  connect(actSuspendSound, &QAction::triggered, this,
          [this] { FMain.SetSuspendSound(!FMain.SoundSuspended); });
  connect(actOptions, &QAction::triggered, this, [this] {
    ShowPage(pgSettings);
    ShowMainWindow();
  });
  connect(actQuit, &QAction::triggered, this, [this] { QuitProgram(); });
}

// Needs CreateActions and the mail page first, because the menu and the information pop-up take
// their actions. The tray is shown only after its menu and actions are set.
void TfrmPopMain::CreateTray() {
  FTrayManager = new TTrayManager(FMain, this);
  mnuTray = FTrayManager->mnuTray;
  FTrayManager->SetMenuActions({actShowMessages, actCheckAll, actNewMail, nullptr, actStartProgram,
                                nullptr, actAutoCheck, actSuspendSound, actOptions, actHelp,
                                nullptr, actQuit});
  // The check items show the state held by the core, whoever changed it.
  connect(mnuTray, &QMenu::aboutToShow, this, [this] {
    actAutoCheck->setChecked(FMain.AutoCheckEnabled);
    actSuspendSound->setChecked(FMain.SoundSuspended);
  });
  // The information pop-up's three buttons run the window's commands.
  FTrayManager->SetInfoActions(FMailPage->actStartProgram, actShowMessages, FMailPage->actMarkViewed);
  // Codes from the tray go through the same ExecuteAction as the hot keys.
  connect(FTrayManager, &TTrayManager::ActionRequested, this,
          [this](int code) { ExecuteAction(FMain, code); });
  FTrayManager->Tray()->Show();
}

bool TfrmPopMain::TrayAvailable() const { return TTrayIcon::TrayAvailable(); }

void TfrmPopMain::PopupTrayMenu() {
  mnuTray->popup(QCursor::pos());
  mnuTray->activateWindow();
}

// The check marks are set here too, because the core's flags can change while the menu is closed.
void TfrmPopMain::UpdateTrayIcon() {
  FTrayManager->UpdateTrayIcon();
  actAutoCheck->setChecked(FMain.AutoCheckEnabled);
  actSuspendSound->setChecked(FMain.SoundSuspended);
}

void TfrmPopMain::ResetTrayIcon() { FTrayManager->ResetTrayIcon(); }

void TfrmPopMain::ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                              int seconds) {
  FTrayManager->ShowBalloon(title, text, seconds, kind);
}

void TfrmPopMain::ShowMailInfo(bool onlyWithMail) { FTrayManager->ShowMailInfo(onlyWithMail); }

void TfrmPopMain::CloseMailInfo() { FTrayManager->CloseMailInfo(); }

void TfrmPopMain::ShowImportantMessages(int account) { FTrayManager->ShowImportantMessages(account); }

void TfrmPopMain::NotifyNewMail(int account) { ::NotifyNewMail(FMain, account); }

void TfrmPopMain::PlaySoundFile(const std::string& path) { FTrayManager->PlaySound(path); }

// Keeps one QTimer per id, made on first use and then reused. A later call for the same id
// reconfigures and restarts it. For example, StartTimer(3, 60000, false) called twice leaves one
// timer firing every minute, counted from the second call. Each timeout calls TimerFired with its
// id.
void TfrmPopMain::StartTimer(int id, int intervalMs, bool singleShot) {
  // A reference to the map's slot, so a newly made timer is stored under id.
  QTimer*& timer = FTimers[id];
  if (!timer) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { TimerFired(FMain, id); });
  }
  timer->setSingleShot(singleShot);
  timer->start(intervalMs);
}

// An id that was never started finds no timer, and nothing happens. A stopped timer is kept for
// the next StartTimer.
void TfrmPopMain::StopTimer(int id) {
  if (QTimer* timer = FTimers.value(id)) timer->stop();
}
