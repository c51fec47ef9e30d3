/*
 * Connects the program state in TPopMain to the tray. UpdateTrayIcon computes a TTrayState from
 * the accounts and turns its frames into icons for TTrayIcon; the checking and busy states replace
 * those frames until the next update. Tray gestures come back through OnGesture and leave as
 * ActionRequested codes. Each notice tries the desktop notifier first, then the tray balloon, then
 * a modeless QMessageBox. The pop-up and the message box are held by QPointer, so deleting them
 * clears the reference.
 */
#include "ui/tray/TrayManager.h"
#include "ui/common/QtText.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QSoundEffect>
#include <QUrl>
#include <QWidget>

#include "app/Actions.h"
#include "base/Product.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "present/TextUtilsFit.h"
#include "state/PopMain.h"
#include "store/Plugins.h"
#include "ui/common/AppIcon.h"
#include "ui/common/Icons.h"
#include "ui/tray/DesktopNotifier.h"
#include "ui/tray/InfoWindow.h"
#include "ui/tray/TrayIcon.h"

namespace {
const char* const ProgramTitle = ProductTitle;

// Text widths in the program's font, for lining up notification texts.
int MeasureText(const std::string& text) {
  // Gives the pixel width of the text in the application font; the padding and fitting helpers
  // below use it to line up columns.
  return QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(text));
}

QIcon FrameIcon(const TTrayFrame& f) {
  // With nothing to announce the tray shows the program's own icon.
  if (f.PopIcon == 0) return AppIcon();
  // A positive value picks a stock pop icon. A negative value draws the count in the frame colour,
  // made in two sizes.
  if (f.PopIcon >= 0) return Icons::PopIcon(f.PopIcon);
  return Icons::TwoSizes(Icons::DrawCountIcon(f.Count, f.Colour, 1),
                         Icons::DrawCountIcon(f.Count, f.Colour, 2));
}
}  // namespace

TTrayManager::TTrayManager(TPopMain& main, QWidget* window)
    : QObject(window), FMain(main), FWindow(window), FTray(new TTrayIcon(this)) {
  // Parented to the main window, so Qt deletes the menu along with it.
  mnuTray = new QMenu(window);
  mnuTray->setObjectName("mnuTray");
  connect(FTray, &TTrayIcon::Gesture, this, &TTrayManager::OnGesture);
  FNotifier = new TDesktopNotifier(this);
  connect(FNotifier, &TDesktopNotifier::OpenRequested, this, [this] { emit ActionRequested(acShow); });
  connect(FNotifier, &TDesktopNotifier::SignInRequested, this,
          [this] { emit SignInRequested(FSignInAccountId); });
  // Starts from the program icon with no cycling, before any account state is known.
  ResetTrayIcon();
  FTray->SetHint("Tarnwell v1.0");
}

TTrayManager::~TTrayManager() { CloseMailInfo(); }

void TTrayManager::SetMenuActions(const QList<QAction*>& actions) {
  mnuTray->clear();
  for (QAction* a : actions) {
    if (a)
      mnuTray->addAction(a);
    else
      mnuTray->addSeparator();
  }
  // Settings are applied again because handing over the native menu depends on the menu not being
  // empty.
  ApplySettings();
}

void TTrayManager::ApplySettings() {
  // A right click that opens the tray menu is left to the desktop, which opens
  // a tray menu reliably on every kind of tray; other right-click actions come
  // through the gesture.
  FTray->SetNativeMenu(FMain.Settings.Right == 2 && !mnuTray->isEmpty() ? mnuTray : nullptr);
  FTray->SetDoubleClickDelay(FMain.Settings.DoubleClickDelay);
}

void TTrayManager::SetInfoActions(QAction* startProgram, QAction* showMessages, QAction* markViewed) {
  FInfoStart = startProgram;
  FInfoShow = showMessages;
  FInfoMark = markViewed;
}

void TTrayManager::OnGesture(TTrayGesture gesture, bool shift) {
  // FDoubleClicked is never reset here, so once any double click has happened, every later gesture
  // passes true.
  if (gesture == TTrayGesture::Double) FDoubleClicked = true;
  const int code = TrayGestureAction(FMain.Settings, gesture, shift, FDoubleClicked);
  // A negative code means the gesture has no action, and nothing is emitted.
  if (code >= 0) emit ActionRequested(code);
}

TTrayState TTrayManager::UpdateTrayIcon() {
  const TTrayOptions o = TrayOptions(FMain);
  FState = ComputeTrayState(FMain.Accounts, o, FMain.Run.LastCheckTime,
                            [](const std::string& text) { return Translate(text); });
  // Plugins hear about the counts only while automatic checking is on.
  if (o.AutoCheck) {
    NotifyPluginsCounts(FMain, FState.Total, FState.Unviewed, FState.New, o.ResetTray);
  }
  QList<QIcon> frames;
  for (const TTrayFrame& f : FState.Frames) frames.append(FrameIcon(f));
  FTray->SetFrames(frames, FState.CycleInterval);
  FTray->SetHint(FState.Hint);
  return FState;
}

void TTrayManager::ShowCheckingIcon(int account) {
  // Account numbers start at 1. Zero or a negative number keeps the current icon.
  if (account < 1) return;
  const TColorValue colour = AccountColor(FMain.Accounts.Items(account - 1).Color);
  // Any CheckingIcon value other than 1, 2 or 3 leaves the current icon as it is.
  switch (FMain.Settings.CheckingIcon) {
    case 1: FTray->SetFrames({Icons::PopIcon(popChecking)}, 0); break;
    case 2:
      FTray->SetFrames({Icons::TwoSizes(Icons::DrawCheckingFrame(popCheckFrame1, colour, 1),
                                        Icons::DrawCheckingFrame(popCheckFrame1, colour, 2))},
                       0);
      break;
    case 3: {
      QList<QIcon> frames;
      for (int f : {popCheckFrame1, popCheckFrame2, popCheckFrame3})
        frames.append(
            Icons::TwoSizes(Icons::DrawCheckingFrame(f, colour, 1), Icons::DrawCheckingFrame(f, colour, 2)));
      // Three frames at 100 ms each repeat every 300 ms.
      FTray->SetFrames(frames, 100);
      break;
    }
    default: break;
  }
}

void TTrayManager::ShowBusyIcon() { FTray->SetFrames({Icons::PopIcon(popBusy)}, 0); }

void TTrayManager::ResetTrayIcon() { FTray->SetFrames({AppIcon()}, 0); }

QString TTrayManager::BalloonTitle(const std::string& title) {
  // The prefix test checks whether the title starts with the program title. Such a title is only
  // translated; any other gets the program title and " - " in front, so "Mail Info" becomes the
  // program title plus " - " plus its translation.
  if (title.rfind(ProgramTitle, 0) == 0) return Q(Translate(title));
  return Q(std::string(ProgramTitle) + " - " + Translate(title));
}

QString TTrayManager::BalloonText(const std::string& text) {
  QString t = Q(text);
  t.replace("\r\n", "\n");
  // A text of 256 or more characters is cut to 250 and given " ...", which makes 254 characters.
  if (t.size() >= 256) t = t.left(250) + " ...";
  return t;
}

void TTrayManager::ShowBalloon(const std::string& title, const std::string& text, int seconds,
                               TBalloonKind kind) {
  // The desktop's notification service first; the tray balloon when there is none
  // or it refuses the notice.
  const auto fallback = [this, title, text, seconds, kind] { ShowTrayBalloon(title, text, seconds, kind); };
  if (FNotifier->Notify(TDesktopNotifier::KindOf(title, kind), BalloonTitle(title), BalloonText(text), kind,
                        seconds, fallback))
    return;
  ShowTrayBalloon(title, text, seconds, kind);
}

void TTrayManager::ShowTrayBalloon(const std::string& title, const std::string& text, int seconds,
                                   TBalloonKind kind) {
  // The tray balloon gets the shortened text, while the fallback window below shows the full text.
  if (FTray->ShowMessage(BalloonTitle(title), BalloonText(text), kind, seconds)) return;
  // No tray to show it: a modeless message window in front of the main window.
  if (FWindow) {
    FWindow->raise();
    FWindow->activateWindow();
  }
  // Only one fallback window is kept. WA_DeleteOnClose deletes it when it closes, and the QPointer
  // then clears itself.
  if (FBalloonWindow) FBalloonWindow->close();
  auto* box = new QMessageBox(QMessageBox::Information, Q(ProgramTitle), Q(text), QMessageBox::Ok, FWindow);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  FBalloonWindow = box;
}

void TTrayManager::ShowMailInfo(bool onlyWithMail) {
  // With no accounts, neither the pop-up nor the balloon appears.
  if (FMain.Accounts.Count() < 1) return;
  if (FMain.Settings.AdvInfo) {
    // One pop-up is reused while it exists. Closed resets FInfo, so the next call builds a new
    // one.
    if (!FInfo) {
      FInfo = new TfrmInfo(FMain, FInfoStart, FInfoShow, FInfoMark);
      connect(FInfo, &TfrmInfo::Closed, this, [this] { FInfo = nullptr; });
    }
    FInfo->Fill(onlyWithMail);
    FInfo->ShowFaded();
    return;
  }
  const std::string kb = Translate("KB");
  QString text;
  for (int n = 1; n <= FMain.Accounts.Count(); ++n) {
    const TAccountItem& a = FMain.Accounts.Items(n - 1);
    // Disabled accounts are always skipped, and with onlyWithMail so are accounts with zero
    // messages.
    if (!a.Enabled || (onlyWithMail && MessageCount(a) == 0)) continue;
    // Each line holds the name padded to width 75 as MeasureText measures it, the message count,
    // the new count in parentheses, and the size in KB, separated by tabs.
    text += Q(PadToWidth(a.Name, 75, MeasureText)) + "\t" + QString::number(MessageCount(a)) + " " +
            Q(Translate("msgs.")) + "\t (" + QString::number(CountNew(a)) + " " + Q(Translate("new")) +
            ") \t" + QString::number(a.TotalSize) + " " + Q(kb) + "\r\n";
  }
  ShowBalloon("Mail Info", text.toStdString(), 30, TBalloonKind::Info);
}

void TTrayManager::CloseMailInfo() {
  // The destructor calls this as well, so an open pop-up is closed together with the manager.
  if (FInfo) FInfo->close();
}

void TTrayManager::NotifySignInNeeded(int account) {
  // Unlike the other per-account methods, this also rejects numbers past the account count.
  if (account < 1 || account > FMain.Accounts.Count()) return;
  const TAccountItem& a = FMain.Accounts.Items(account - 1);
  // Stores the account's id rather than its number, and SignInRequested later carries that id.
  FSignInAccountId = a.Id;
  const std::string title = "Sign-in needed";
  const std::string text = a.Name + ": " + Translate("the account's sign-in was refused or is missing.") +
                           " " + Translate("Sign in again to go on checking it.");
  const auto fallback = [this, title, text] { ShowTrayBalloon(title, text, 30, TBalloonKind::Error); };
  // The notifier gets 0 seconds here, while the tray fallback shows for 30 seconds.
  if (FNotifier->Notify(TDesktopNotifier::nkSignIn, BalloonTitle(title), BalloonText(text),
                        TBalloonKind::Error, 0, fallback))
    return;
  fallback();
}

void TTrayManager::ShowImportantMessages(int account) {
  if (account < 1) return;
  const TAccountItem& a = FMain.Accounts.Items(account - 1);
  QString text;
  // An account without a mail list gives empty text, and the balloon is still shown.
  if (a.Mail)
    for (int i = 0; i < a.Mail->Count(); ++i) {
      const TMailItem& m = a.Mail->Items(i);
      // Only messages that are both important and new are listed, with the sender fitted to width
      // 100 and the subject truncated to 170.
      if (m.Important && m.New)
        text += Q(FitToWidth(m.From, 100, MeasureText)) + "\t" +
                Q(TruncateToWidth(m.Subject, 170, MeasureText)) + "\r\n";
    }
  ShowBalloon("Important", text.toStdString(), 30, TBalloonKind::Info);
}

void TTrayManager::PlaySound(const std::string& path) {
  if (path.empty()) return;
  // A single QSoundEffect is created on first use and reused. Stopping it first lets a new file
  // replace one that is still playing.
  if (!FSound) FSound = new QSoundEffect(this);
  FSound->stop();
  // A relative path is made absolute against the current directory before it becomes a file URL.
  FSound->setSource(QUrl::fromLocalFile(QFileInfo(Q(path)).absoluteFilePath()));
  FSound->play();
}
