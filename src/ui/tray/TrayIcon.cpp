/*
 * Wraps a QSystemTrayIcon. SetFrames stores the icons and starts FCycle, and each tick runs
 * NextFrame, which moves FFrameIndex on and has ApplyIcon push the current frame to the tray. Tray
 * activations pass through Activate, which turns them into Gesture signals. With the double-click
 * delay on, a single click waits in FClickDelay and is emitted only if no double click stops that
 * timer first.
 */
#include "ui/tray/TrayIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QSystemTrayIcon>

TTrayIcon::TTrayIcon(QObject* parent) : QObject(parent), FTray(new QSystemTrayIcon(this)) {
  connect(&FCycle, &QTimer::timeout, this, &TTrayIcon::NextFrame);
  FClickDelay.setSingleShot(true);
  // This runs only if no double click stopped the timer, and it reports the Shift state saved at
  // the first click.
  connect(&FClickDelay, &QTimer::timeout, this, [this] { emit Gesture(TTrayGesture::Left, FClickShift); });
  connect(FTray, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { Activate(r); });
}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIcon::Show() { FTray->show(); }
void TTrayIcon::Hide() { FTray->hide(); }

void TTrayIcon::SetFrames(const QList<QIcon>& frames, int intervalMs) {
  FFrames = frames;
  FFrameIndex = 0;
  // A single frame or a non-positive interval stops cycling, so the first frame stays. The index
  // resets to 0 so it stays within the new list, even when the list got shorter.
  if (FFrames.size() > 1 && intervalMs > 0)
    FCycle.start(intervalMs);
  else
    FCycle.stop();
  ApplyIcon();
}

void TTrayIcon::NextFrame() {
  if (FFrames.isEmpty()) return;
  // The index wraps around, so with 3 frames it goes 0, 1, 2, 0.
  FFrameIndex = (FFrameIndex + 1) % FFrames.size();
  ApplyIcon();
}

void TTrayIcon::ApplyIcon() {
  // An empty list leaves the icon the tray last had.
  if (!FFrames.isEmpty()) FTray->setIcon(FFrames.at(FFrameIndex));
}

void TTrayIcon::SetHint(const std::string& hint) {
  QString text = QString::fromStdString(hint);
  // Breaks become single newlines before the cut, so each break counts as one of the 127
  // characters.
  text.replace("\r\n", "\n");
  FHint = text.left(127);
  FTray->setToolTip(FHint);
}

bool TTrayIcon::ShowMessage(const QString& title, const QString& text, TBalloonKind kind, int seconds) {
  // Returns false in every case where no balloon can appear, a hidden icon included, so the caller
  // can fall back.
  if (!TrayAvailable() || !QSystemTrayIcon::supportsMessages() || !FTray->isVisible()) return false;
  QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::NoIcon;
  switch (kind) {
    case TBalloonKind::Info: icon = QSystemTrayIcon::Information; break;
    case TBalloonKind::Warning: icon = QSystemTrayIcon::Warning; break;
    case TBalloonKind::Error: icon = QSystemTrayIcon::Critical; break;
    case TBalloonKind::None: break;
  }
  // The timeout is in milliseconds, so 30 seconds becomes 30000.
  FTray->showMessage(title.left(63), text, icon, seconds * 1000);
  return true;
}

void TTrayIcon::SetNativeMenu(QMenu* menu) { FTray->setContextMenu(menu); }

void TTrayIcon::Activate(int reason) {
  const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      if (FDoubleClickDelay) {
        // Report the click only once the double-click time has passed.
        FClickShift = shift;
        FClickDelay.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
      } else {
        emit Gesture(TTrayGesture::Left, shift);
      }
      break;
    case QSystemTrayIcon::DoubleClick:
      // Stopping the pending single click means a double click reports only Double, not Left
      // followed by Double.
      FClickDelay.stop();
      emit Gesture(TTrayGesture::Double, shift);
      break;
    case QSystemTrayIcon::MiddleClick: emit Gesture(TTrayGesture::Middle, shift); break;
    case QSystemTrayIcon::Context:
      // With a native menu set, the tray opens it itself and no Right gesture is emitted.
      if (!FTray->contextMenu()) emit Gesture(TTrayGesture::Right, shift);
      break;
    default: break;
  }
}
