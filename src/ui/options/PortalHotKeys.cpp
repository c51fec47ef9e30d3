/*
 * Binds up to four hot keys through the desktop portal's GlobalShortcuts interface over D-Bus. The
 * constructor checks for the interface by reading its version property and subscribes to its
 * Activated signal. Register closes any earlier session, keeps the values, listens on the
 * predicted Request path and then sends CreateSession. The portal's Response reaches
 * OnSessionCreated, which stores the session handle and calls Bind to send BindShortcuts with the
 * texts made by Trigger. OnActivated accepts only signals of the current session and turns the id
 * "hotkeyN" into N.
 */
#include "ui/options/PortalHotKeys.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include "ui/options/HotKeyMap.h"

namespace {
const char kService[] = "org.freedesktop.portal.Desktop";
const char kPath[] = "/org/freedesktop/portal/desktop";
const char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";

// One shortcut of BindShortcuts: its id and its description and preferred trigger.
struct TPortalShortcut {
  QString Id;
  QVariantMap Properties;
};
}  // namespace

// The macro must stand at global scope, so it follows the anonymous namespace; QVariant::fromValue
// and qDBusRegisterMetaType need it.
Q_DECLARE_METATYPE(TPortalShortcut)

namespace {
// Each shortcut is marshalled as a structure of a string and a variant map, so the list goes out
// as the array of structures that BindShortcuts takes.
QDBusArgument& operator<<(QDBusArgument& arg, const TPortalShortcut& s) {
  arg.beginStructure();
  arg << s.Id << s.Properties;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, TPortalShortcut& s) {
  arg.beginStructure();
  arg >> s.Id >> s.Properties;
  arg.endStructure();
  return arg;
}
}  // namespace

TPortalHotKeys::TPortalHotKeys(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {
  qDBusRegisterMetaType<TPortalShortcut>();
  qDBusRegisterMetaType<QList<TPortalShortcut>>();
  if (!FBus.isConnected()) return;
  QDBusMessage get =
      QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
  get << QString(kInterface) << QString("version");
  // This call blocks for at most 3000 ms. An error reply or a timeout leaves FAvailable false, and
  // then Register binds nothing.
  QDBusMessage reply = FBus.call(get, QDBus::Block, 3000);
  FAvailable = reply.type() == QDBusMessage::ReplyMessage;
  if (FAvailable)
    FBus.connect(kService, kPath, kInterface, "Activated", this, SLOT(OnActivated(QDBusMessage)));
}

TPortalHotKeys::~TPortalHotKeys() { Unregister(); }

QString TPortalHotKeys::Trigger(int32_t value) {
  const uint32_t sym = HotKeyKeySym(value);
  if (value == 0 || sym == 0) return {};
  QString key;
  // Function keys count up from 0xffbe: for example 0xffc0 - 0xffbe + 1 = 3 gives "F3". Printable
  // letters and digits stand for themselves, so 0x61 gives "a".
  if (sym >= 0xffbe && sym <= 0xffd5)
    key = QString("F%1").arg(sym - 0xffbe + 1);
  else if (sym >= 0x21 && sym <= 0x7e && QChar(sym).isLetterOrNumber())
    key = QChar(sym);
  else {
    // The key's XKB name, from the same key symbol.
    static const QHash<uint32_t, QString> names = {
        {0xff08, "BackSpace"},  {0xff09, "Tab"},         {0xff0d, "Return"},      {0xff13, "Pause"},
        {0xff1b, "Escape"},     {0x20, "space"},         {0xff55, "Prior"},       {0xff56, "Next"},
        {0xff57, "End"},        {0xff50, "Home"},        {0xff51, "Left"},        {0xff52, "Up"},
        {0xff53, "Right"},      {0xff54, "Down"},        {0xff61, "Print"},       {0xff63, "Insert"},
        {0xffff, "Delete"},     {0xffaa, "KP_Multiply"}, {0xffab, "KP_Add"},      {0xffad, "KP_Subtract"},
        {0xffae, "KP_Decimal"}, {0xffaf, "KP_Divide"},   {0xff14, "Scroll_Lock"}, {0x3b, "semicolon"},
        {0x3d, "equal"},        {0x2c, "comma"},         {0x2d, "minus"},         {0x2e, "period"},
        {0x2f, "slash"},        {0x60, "grave"},         {0x5b, "bracketleft"},   {0x5c, "backslash"},
        {0x5d, "bracketright"}, {0x27, "apostrophe"}};
    // Keypad digits give "KP_" and the digit: 0xffb3 gives "KP_3".
    if (sym >= 0xffb0 && sym <= 0xffb9)
      key = QString("KP_%1").arg(sym - 0xffb0);
    else
      key = names.value(sym);
  }
  // A key symbol with no name gives an empty trigger, and Bind skips that slot.
  if (key.isEmpty()) return {};
  QStringList parts;
  // Modifiers always come in the order CTRL, ALT, SHIFT, then the key, joined by '+'. Ctrl+Shift
  // with 'a' gives "CTRL+SHIFT+a".
  if (value & HotKeyCtrl) parts << "CTRL";
  if (value & HotKeyAlt) parts << "ALT";
  if (value & HotKeyShift) parts << "SHIFT";
  parts << key;
  return parts.join('+');
}

QString TPortalHotKeys::RequestPath(const QString& token) const {
  // A unique bus name such as ":1.42" becomes "1_42" in the request path.
  QString sender = FBus.baseService().mid(1).replace('.', '_');
  return QString("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void TPortalHotKeys::Register(const int32_t (&values)[4]) {
  // The old session is closed first, so values that are all zero only unregister. FValues is kept
  // for Bind.
  Unregister();
  for (int i = 0; i < 4; ++i) FValues[i] = values[i];
  if (!FAvailable || (!values[0] && !values[1] && !values[2] && !values[3])) return;
  // Each call gets a new token, and with it a new request path.
  const QString token = QString("tarnwell%1").arg(++FCounter);
  FPendingRequest = RequestPath(token);
  // The answer comes as the request object's Response signal: listen before asking.
  FBus.connect(kService, FPendingRequest, "org.freedesktop.portal.Request", "Response", this,
               SLOT(OnSessionCreated(uint, QVariantMap)));
  QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CreateSession");
  create << QVariantMap{{"handle_token", token}, {"session_handle_token", token}};
  FBus.asyncCall(create);
}

void TPortalHotKeys::OnSessionCreated(uint response, const QVariantMap& results) {
  // Each request sends one Response, so the listener is removed once it arrives.
  FBus.disconnect(kService, FPendingRequest, "org.freedesktop.portal.Request", "Response", this,
                  SLOT(OnSessionCreated(uint, QVariantMap)));
  FPendingRequest.clear();
  // A declined request leaves FSession empty, and no shortcuts are bound.
  if (response != 0) return;  // the user or the desktop declined
  FSession = results.value("session_handle").toString();
  if (FSession.isEmpty()) return;
  Bind();
}

void TPortalHotKeys::Bind() {
  // Each id keeps its slot number: if slot 2 is empty, the third key is still "hotkey3".
  QList<TPortalShortcut> shortcuts;
  for (int i = 0; i < 4; ++i) {
    const QString trigger = Trigger(FValues[i]);
    if (trigger.isEmpty()) continue;
    shortcuts << TPortalShortcut{
        QString("hotkey%1").arg(i + 1),
        {{"description", QString("Tarnwell hot key %1").arg(i + 1)}, {"preferred_trigger", trigger}}};
  }
  QDBusMessage bind = QDBusMessage::createMethodCall(kService, kPath, kInterface, "BindShortcuts");
  // The arguments are the session path, the shortcut list, an empty parent window string and an
  // options map with a new handle token. The reply is not awaited.
  bind << QVariant::fromValue(QDBusObjectPath(FSession)) << QVariant::fromValue(shortcuts) << QString()
       << QVariantMap{{"handle_token", QString("tarnwellbind%1").arg(++FCounter)}};
  FBus.asyncCall(bind);
}

void TPortalHotKeys::Unregister() {
  // Does nothing when no session is open, for example while CreateSession is still unanswered.
  if (FSession.isEmpty()) return;
  QDBusMessage close =
      QDBusMessage::createMethodCall(kService, FSession, "org.freedesktop.portal.Session", "Close");
  FBus.asyncCall(close);
  // FSession is cleared at once, so OnActivated ignores any late signal of the closed session.
  FSession.clear();
}

void TPortalHotKeys::OnActivated(const QDBusMessage& signal) {
  // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
  const QList<QVariant> args = signal.arguments();
  if (args.size() < 2 || args[0].value<QDBusObjectPath>().path() != FSession || FSession.isEmpty()) return;
  const QString id = args[1].toString();
  if (!id.startsWith("hotkey")) return;
  // "hotkey3" emits 3. "hotkey12" gives 12, which is outside 1 to 4, so nothing is emitted.
  const int n = id.mid(6).toInt();
  if (n >= 1 && n <= 4) emit Activated(n);
}
