#pragma once
// Everything the program shows through the notification area: the tray icon's
// frames and hint from the accounts, the checking and busy states, balloons
// (or a modeless message window without a tray), the new-mail information
// pop-up, the "Important" notice, new-mail sounds and the tray menu.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

#include "present/TrayGesture.h"
#include "present/TrayState.h"
#include "state/UserInterface.h"

class QAction;
class QMenu;
#include <QMessageBox>
class QSoundEffect;
class QWidget;
class TPopMain;
class TTrayIcon;
class TDesktopNotifier;
#include "ui/tray/InfoWindow.h"

class TTrayManager : public QObject {
  Q_OBJECT
 public:
  // window: the main window (parent of message windows, brought to the front
  // for the fallback balloon window).
  TTrayManager(TPopMain& main, QWidget* window);
  ~TTrayManager() override;

  TTrayIcon* Tray() const { return FTray; }
  TDesktopNotifier* Notifier() const { return FNotifier; }
  QMenu* mnuTray = nullptr;

  // The tray menu's items in order; nullptr stands for a separator.
  void SetMenuActions(const QList<QAction*>& actions);
  // Follows the mouse-button options (who opens the menu, the click delay).
  void ApplySettings();
  // The commands behind the information pop-up's three buttons.
  void SetInfoActions(QAction* startProgram, QAction* showMessages, QAction* markViewed);

  // Recomputes frames and hint from all accounts; returns the state shown.
  TTrayState UpdateTrayIcon();
  // The checking state of one account, by the CheckingIcon option.
  void ShowCheckingIcon(int account);
  // A deletion runs on a server: pop icon 5 alone.
  void ShowBusyIcon();
  // Pop icon 0 alone, no cycling.
  void ResetTrayIcon();

  // A notice through the desktop's notification service; without one a balloon at
  // the tray; without a tray a modeless message window.
  void ShowBalloon(const std::string& title, const std::string& text, int seconds, TBalloonKind kind);
  // "Mail Info": the information pop-up (AdvInfo) or a balloon with one line per account.
  void ShowMailInfo(bool onlyWithMail);
  void CloseMailInfo();
  bool MailInfoOpen() const { return FInfo != nullptr; }
  TfrmInfo* InfoWindow() const { return FInfo; }
  // The "Important" balloon for an account's important new messages.
  void ShowImportantMessages(int account);
  // An OAuth2 account waits for "Sign in again": a notice whose action emits
  // SignInRequested with the account's id (a tray balloon without the service).
  void NotifySignInNeeded(int account);
  // Plays a wave file asynchronously; nothing for an empty name.
  void PlaySound(const std::string& path);

  // Texts the balloon shows for a title and text (translated, shortened).
  static QString BalloonTitle(const std::string& title);
  static QString BalloonText(const std::string& text);

  // Last tray state shown (for tests and the action codes).
  const TTrayState& State() const { return FState; }
  QMessageBox* BalloonWindow() const { return FBalloonWindow; }

 signals:
  // A tray gesture chose this action code.
  void ActionRequested(int code);
  // The sign-in notice's action: the account (by its id; gone accounts are ignored).
  void SignInRequested(int accountId);

 private:
  void OnGesture(TTrayGesture gesture, bool shift);
  // The balloon at the tray icon, or the modeless message window without a tray.
  void ShowTrayBalloon(const std::string& title, const std::string& text, int seconds, TBalloonKind kind);

  TPopMain& FMain;
  QWidget* FWindow;
  TTrayIcon* FTray;
  TDesktopNotifier* FNotifier = nullptr;
  int FSignInAccountId = 0;  // the account of the last sign-in notice
  QPointer<TfrmInfo> FInfo;
  QPointer<QMessageBox> FBalloonWindow;
  QAction* FInfoStart = nullptr;
  QAction* FInfoShow = nullptr;
  QAction* FInfoMark = nullptr;
  QSoundEffect* FSound = nullptr;
  TTrayState FState;
  bool FDoubleClicked = false;
};
