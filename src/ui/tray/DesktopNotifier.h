#pragma once
// Notices through the desktop's notification service (org.freedesktop.Notifications
// on the session bus): the new-mail, "Important" (rule) and error notices, each kind
// replacing its own previous notice instead of stacking, with an action that opens
// the message list. When no service is on the bus, or it refuses a notice, the
// caller's fallback (the tray balloon) shows it instead.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "state/UserInterface.h"

class QDBusPendingCallWatcher;

class TDesktopNotifier : public QObject {
  Q_OBJECT
 public:
  // The kinds of notice; a new notice of a kind replaces the last one of that kind.
  enum TNoticeKind { nkMail, nkImportant, nkError, nkOther, nkSignIn };

  explicit TDesktopNotifier(QObject* parent = nullptr);

  // The kind of a balloon by its title and symbol.
  static TNoticeKind KindOf(const std::string& title, TBalloonKind kind);

  // True when a notification service is on the session bus (running or startable).
  bool ServiceAvailable() const;

  // Sends a notice; false (and nothing sent) when there is no service. fallback runs
  // when the service answers the call with an error.
  bool Notify(TNoticeKind kind, const QString& summary, const QString& body, TBalloonKind symbol, int seconds,
              std::function<void()> fallback);

  // The id the service gave the last notice of a kind (0 none), for tests.
  uint LastId(TNoticeKind kind) const { return FIds.value(kind, 0); }

 signals:
  // The user chose the notice's action: show the message list.
  void OpenRequested();
  // The user chose the action of a "sign in again" notice (nkSignIn).
  void SignInRequested();

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  void AskCapabilities();

  QHash<int, uint> FIds;  // notice kind -> id of its notice on the screen
  QStringList FCapabilities;
  bool FCapabilitiesAsked = false;
  bool FConnected = false;
};
