// The main window's commands of the tray menu, the tray icon and its gestures.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "app/Actions.h"
#include "app/PendingOperations.h"
#include "ui/frmPopMain.h"

namespace {
// The program's icon until the tray pictures are drawn: a white envelope on blue.
QIcon ProgramIcon() {
  // A 32×32 picture with a transparent background, so the rounded corners show what lies under the
  // icon.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(40, 90, 170));
  painter.setPen(Qt::NoPen);
  // A rounded blue square inset by 1 px on each side.
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(QColor(40, 90, 170), 1.5));
  const QRectF envelope(6, 9, 20, 14);
  painter.drawRect(envelope);
  // Two lines from the top corners to the centre draw the flap of the envelope.
  painter.drawLine(envelope.topLeft(), envelope.center());
  painter.drawLine(envelope.topRight(), envelope.center());
  return QIcon(pixmap);
}
}  // namespace

void TfrmPopMain::CreateActions() {
  // Each action is owned by the window, so it is deleted with it, and it can be found by its
  // object name.
  auto make = [this](const char* name) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    return action;
  };
  actShowMessages = make("actShowMessages");
  actCheckAll = make("actCheckAll");
  actNewMail = make("actNewMail");
  actNewMail->setShortcut(QKeySequence("Ctrl+N"));
  actStartProgram = make("actStartProgram");
  actAutoCheck = make("actAutoCheck");
  // The checkable actions get their checked state from the core each time the tray menu opens.
  actAutoCheck->setCheckable(true);
  actSuspendSound = make("actSuspendSound");
  actSuspendSound->setCheckable(true);
  actOptions = make("actOptions");
  actHelp = make("actHelp");
  actHelp->setVisible(false);  // "About" is kept hidden and does nothing
  actQuit = make("actQuit");
  addAction(actNewMail);  // its shortcut works while the window has the focus

  connect(actShowMessages, &QAction::triggered, this, [this] { ShowMessagesPage(); });
  connect(actCheckAll, &QAction::triggered, this, [this] { CheckAllAccounts(FMain); });
  connect(actNewMail, &QAction::triggered, this, [this] { actNewMailExecute(FMain); });
  connect(actStartProgram, &QAction::triggered, this, [this] { actStartProgramExecute(FMain); });
  connect(actAutoCheck, &QAction::triggered, this, [this] { AutoCheckCommand(FMain); });
  connect(actSuspendSound, &QAction::triggered, this,
          [this] { FMain.SetSuspendSound(!FMain.SoundSuspended); });
  connect(actOptions, &QAction::triggered, this, [this] {
    ShowPage(pgSettings);
    ShowMainWindow();
  });
  connect(actQuit, &QAction::triggered, this, [this] { QuitProgram(); });
  // No action gets its caption here; ApplyLanguage runs after all of them exist.
  ApplyLanguage();
}

void TfrmPopMain::CreateTray() {
  // The window and the tray share the same drawn icon.
  setWindowIcon(ProgramIcon());
  mnuTray = new QMenu(this);
  mnuTray->setObjectName("mnuTray");
  mnuTray->addAction(actShowMessages);
  mnuTray->addAction(actCheckAll);
  mnuTray->addAction(actNewMail);
  mnuTray->addSeparator();
  mnuTray->addAction(actStartProgram);
  mnuTray->addSeparator();
  mnuTray->addAction(actAutoCheck);
  mnuTray->addAction(actSuspendSound);
  mnuTray->addAction(actOptions);
  mnuTray->addAction(actHelp);
  mnuTray->addSeparator();
  mnuTray->addAction(actQuit);
  // The check items show the state held by the core, whoever changed it.
  connect(mnuTray, &QMenu::aboutToShow, this, [this] {
    actAutoCheck->setChecked(FMain.AutoCheckEnabled);
    actSuspendSound->setChecked(FMain.SoundSuspended);
  });

  TrayIcon = new QSystemTrayIcon(ProgramIcon(), this);
  TrayIcon->setToolTip("Tarnwell v1.0");
  // The reason is passed on as an int to TrayActivated.
  connect(TrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); });
  TrayIcon->show();
}

// The menu is never made the tray icon's context menu, so a right click (Context) also runs only
// its configured action code, and the menu opens only through PopupTrayMenu.
void TfrmPopMain::TrayActivated(int reason) {
  // Each gesture performs the action code chosen for its mouse button.
  const TSettings& s = FMain.Settings;
  switch (reason) {
    case QSystemTrayIcon::Trigger: ExecuteAction(FMain, s.Left); break;
    case QSystemTrayIcon::DoubleClick: ExecuteAction(FMain, s.Double); break;
    case QSystemTrayIcon::MiddleClick: ExecuteAction(FMain, s.Middle); break;
    case QSystemTrayIcon::Context: ExecuteAction(FMain, s.Right); break;
    // Other reasons, such as an unknown one, do nothing.
    default: break;
  }
}

void TfrmPopMain::PopupTrayMenu() {
  mnuTray->popup(QCursor::pos());
  // The menu is given the focus after it pops up at the cursor.
  mnuTray->activateWindow();
}
