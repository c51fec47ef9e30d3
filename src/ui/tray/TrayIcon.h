#pragma once
// The tray component: a QSystemTrayIcon that shows a list of frames in turn,
// a hint and balloons, and reports the mouse gestures on it:
// left, right, middle and double click, with the optional delay that tells a
// click from the start of a double click.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "present/TrayGesture.h"
#include "state/UserInterface.h"

class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TTrayIcon(QObject* parent = nullptr);
  ~TTrayIcon() override;

  // Whether the desktop offers a tray at all.
  static bool TrayAvailable();
  void Show();
  void Hide();

  // Frames shown in turn every intervalMs; one frame (or interval 0) is static.
  void SetFrames(const QList<QIcon>& frames, int intervalMs);
  const QList<QIcon>& Frames() const { return FFrames; }
  int CycleInterval() const { return FCycle.isActive() ? FCycle.interval() : 0; }
  int CurrentFrame() const { return FFrameIndex; }

  // The hint; line breaks "\r\n" allowed; cut to 127 characters as trays show.
  void SetHint(const std::string& hint);
  QString Hint() const { return FHint; }

  // A desktop notification at the tray icon; false when the desktop has none.
  bool ShowMessage(const QString& title, const QString& text, TBalloonKind kind, int seconds);

  // The menu the tray opens itself on a right click (when the right-click action
  // is the tray menu); nullptr leaves right clicks to the Gesture signal.
  void SetNativeMenu(QMenu* menu);
  // Wait for the double-click time before reporting a left click.
  void SetDoubleClickDelay(bool on) { FDoubleClickDelay = on; }

  // Feeds one activation, as the tray reports it (public for tests).
  void Activate(int reason);

 signals:
  // A gesture to translate into an action code; shift tells whether Shift was held.
  void Gesture(TTrayGesture gesture, bool shift);

 private:
  void NextFrame();
  void ApplyIcon();

  QSystemTrayIcon* FTray = nullptr;
  QList<QIcon> FFrames;
  int FFrameIndex = 0;
  QTimer FCycle;
  QTimer FClickDelay;
  QString FHint;
  bool FDoubleClickDelay = true;
  bool FClickShift = false;
};
