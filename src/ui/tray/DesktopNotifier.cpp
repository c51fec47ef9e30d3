/*
 * Sends desktop notices by calling Notify on the freedesktop notification service over the session
 * bus, without waiting for the reply. The id the service returns is kept per notice kind, so the
 * next notice of that kind replaces the old one. The first Notify connects the service's
 * ActionInvoked and NotificationClosed signals and asks for its capabilities. Once the answer
 * lists body-markup, bodies are HTML-escaped. A chosen action is matched back through the stored
 * ids to SignInRequested or OpenRequested, and a closed notice's id is dropped.
 */
#include "ui/tray/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

#include "model/Language.h"

namespace {
const char* const Service = "org.freedesktop.Notifications";
const char* const Path = "/org/freedesktop/Notifications";
const char* const Interface = "org.freedesktop.Notifications";
// The launcher's id, so the desktop can group the notices under the program.
const char* const DesktopEntry = "org.tarnwell.Tarnwell";

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }
}  // namespace

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {}

// The error symbol wins over the title, and titles are matched exactly, so any other title gives
// nkOther.
TDesktopNotifier::TNoticeKind TDesktopNotifier::KindOf(const std::string& title, TBalloonKind kind) {
  if (kind == TBalloonKind::Error) return nkError;
  if (title == "Mail Info") return nkMail;
  if (title == "Important") return nkImportant;
  return nkOther;
}

// A registered name means the service runs now. Otherwise it still counts as available when the
// bus can start it on demand, so Notify does not refuse just because the daemon has not started
// yet.
bool TDesktopNotifier::ServiceAvailable() const {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(Service)) return true;
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(Service);
}

void TDesktopNotifier::AskCapabilities() {
  if (FCapabilitiesAsked) return;
  FCapabilitiesAsked = true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The signal connections are made once per object, even when a failed capability answer clears
  // FCapabilitiesAsked and this runs again.
  if (!FConnected) {
    FConnected = true;
    bus.connect(Service, Path, Interface, "ActionInvoked", this, SLOT(OnActionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, "NotificationClosed", this, SLOT(OnNotificationClosed(uint, uint)));
  }
  // Asked without waiting: the service may live in this very process (tests) or be
  // slow to start; until it answers, texts go out as plain text.
  auto* watcher = new QDBusPendingCallWatcher(
      bus.asyncCall(QDBusMessage::createMethodCall(Service, Path, Interface, "GetCapabilities")), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<QStringList> reply = *w;
    if (reply.isValid())
      FCapabilities = reply.value();
    else
      FCapabilitiesAsked = false;  // ask again with the next notice
    w->deleteLater();
  });
}

bool TDesktopNotifier::Notify(TNoticeKind kind, const QString& summary, const QString& body,
                              TBalloonKind symbol, int seconds, std::function<void()> fallback) {
  if (!ServiceAvailable()) return false;
  AskCapabilities();
  QString text = body;
  text.replace("\r\n", "\n");
  // A service that reads markup would take "<" in a subject for a tag.
  if (FCapabilities.contains("body-markup")) text = Escaped(text);
  QVariantMap hints;
  hints["desktop-entry"] = QString(DesktopEntry);
  // Urgency 1 is the specification's normal level.
  hints["urgency"] = QVariant::fromValue<uchar>(1);
  if (kind == nkMail || kind == nkImportant) hints["category"] = QString("email.arrived");
  // This is set after the mail category, so an error symbol overrides it for any kind.
  if (symbol == TBalloonKind::Error) hints["category"] = QString("network.error");
  // A refused sign-in's notice offers the sign-in; every other one the message list.
  const QStringList actions = {
      "default",
      QString::fromStdString(Translate(kind == nkSignIn ? "Sign in again..." : "Review Spam && Junk E-Mail"))
          .replace("&&", "&")};
  QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
  // The replaces id is 0 for a kind with no notice on screen, which asks for a new notice. The
  // timeout is in milliseconds, so 8 seconds gives 8000, and -1 leaves the timeout to the service.
  call << QString("Tarnwell") << FIds.value(kind, 0u) << QString("tarnwell") << summary << text << actions
       << hints << (seconds > 0 ? seconds * 1000 : -1);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, kind, fallback](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isValid()) {
              // Storing the id makes the next notice of this kind replace this one.
              FIds[kind] = reply.value();
            } else if (fallback) {
              fallback();
            }
            w->deleteLater();
          });
  // True means the call was sent, not that the service accepted it; a refusal shows only through
  // fallback.
  return true;
}

// Only the id is matched, so any action of a stored notice, whatever its key, leads to the same
// signal.
void TDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
  for (auto it = FIds.cbegin(); it != FIds.cend(); ++it)
    if (it.value() == id) {
      if (it.key() == nkSignIn)
        emit SignInRequested();
      else
        emit OpenRequested();
      return;
    }
}

void TDesktopNotifier::OnNotificationClosed(uint id, uint reason) {
  for (auto it = FIds.begin(); it != FIds.end(); ++it)
    if (it.value() == id) {
      // Forgetting the id keeps the next notice of this kind from asking to replace a notice that
      // is already gone.
      FIds.erase(it);
      return;
    }
}
