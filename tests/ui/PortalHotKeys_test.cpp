// Hot keys through the desktop portal, against a stand-in portal on a private D-Bus
// bus: the session is created, the four shortcuts are bound with their triggers, and
// the portal's Activated signal reaches the hot key's id.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include "UiTestSupport.h"
#include "ui/options/HotKeyMap.h"
#include "ui/options/PortalHotKeys.h"

namespace {
// Object path of the portal; it is registered with SubPath, so the request and session paths built
// under it also reach handleMessage.
const char kPath[] = "/org/freedesktop/portal/desktop";

// The portal as far as hot keys use it; it records the shortcuts it was asked to bind
// and answers a bind by pressing the first of them.
class TFakePortal : public QDBusVirtualObject {
 public:
  // FBus keeps the connection the object was built with, but every reply and signal goes out on
  // the connection passed to handleMessage.
  explicit TFakePortal(QDBusConnection bus) : FBus(bus) {}
  // Gives no introspection data; the client's calls reach handleMessage by member name alone.
  QString introspect(const QString&) const override { return {}; }
  // Dispatches on the member name only and ignores the interface. Returning false tells Qt the
  // message was not handled.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    const QString method = m.member();
    // Every property read gets the unsigned value 1, whatever property was named.
    if (method == "Get") {
      connection.send(m.createReply(QVariant::fromValue(QDBusVariant(1u))));
    } else if (method == "CreateSession") {
      // The first argument is the options map; its handle_token and session_handle_token name the
      // request and session paths.
      const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().at(0));
      // The caller's unique name loses its first character and has its dots turned into
      // underscores, so ":1.5" becomes "1_5" and the request path ends in
      // /request/1_5/<handle_token>.
      const QString sender = m.service().mid(1).replace('.', '_');
      const QString request =
          QString("%1/request/%2/%3").arg(kPath, sender, options.value("handle_token").toString());
      // Kept so the test can print the session path when no activation arrives.
      Session =
          QString("%1/session/%2/%3").arg(kPath, sender, options.value("session_handle_token").toString());
      // The reply carrying the request path is sent before the Response signal on that path, so
      // the client learns the path before the signal comes.
      connection.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
      QDBusMessage response =
          QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
      // Response code 0 and the session path are what the client reads to learn that the session
      // exists.
      response << 0u << QVariantMap{{"session_handle", Session}};
      connection.send(response);
    } else if (method == "BindShortcuts") {
      // The second argument is the array of (id, properties) structures and the first is the
      // session path. Each entry is recorded as "id=preferred_trigger".
      const QDBusArgument list = m.arguments().at(1).value<QDBusArgument>();
      list.beginArray();
      while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        // Bound is never cleared, so a second BindShortcuts call appends its entries after the
        // first call's.
        Bound << id + "=" + properties.value("preferred_trigger").toString();
      }
      list.endArray();
      // The bind is answered with a fixed request path, and no Response signal follows for it.
      connection.send(m.createReply(QVariant::fromValue(QDBusObjectPath(QString(kPath) + "/request/bind"))));
      // Activated follows the bind at once, carrying the session path from the call, the id of the
      // first entry ever recorded, a zero timestamp and empty options.
      QDBusMessage activated =
          QDBusMessage::createSignal(kPath, "org.freedesktop.portal.GlobalShortcuts", "Activated");
      // The session path is wrapped as a QDBusObjectPath so that it is sent as an object path and
      // not as a string.
      activated << QVariant::fromValue(QDBusObjectPath(m.arguments().at(0).value<QDBusObjectPath>()))
                << Bound.value(0).section('=', 0, 0) << qulonglong(0) << QVariantMap();
      connection.send(activated);
    } else if (method == "Close") {
      // Counted so the test can see that registering again closes the earlier session.
      ++Closed;
      connection.send(m.createReply());
    } else {
      // Any other member goes back to Qt as unhandled.
      return false;
    }
    return true;
  }
  QDBusConnection FBus;
  QString Session;
  QStringList Bound;
  int Closed = 0;
};

// Trigger turns a stored combination into the shortcut text form. The modifiers come first, joined
// by "+", and a zero combination gives an empty string.
TEST(PortalHotKeys, TriggersAreTheStoredCombinationsInTheShortcutsForm) {
  EXPECT_EQ(TPortalHotKeys::Trigger(HotKeyCtrl | HotKeyShift | 0x41), "CTRL+SHIFT+a");
  EXPECT_EQ(TPortalHotKeys::Trigger(HotKeyAlt | 0x74), "ALT+F5");
  EXPECT_EQ(TPortalHotKeys::Trigger(HotKeyCtrl | 0x65), "CTRL+KP_5");
  EXPECT_EQ(TPortalHotKeys::Trigger(0x20), "space");
  EXPECT_EQ(TPortalHotKeys::Trigger(0), "");
  // Each code in the hot key table must have a name; "<< i" reports which table index has none.
  for (int i = 0; i < HotKeyTableSize(); ++i) EXPECT_NE(TPortalHotKeys::Trigger(HotKeyTableCode(i)), "") << i;
}

TEST(PortalHotKeys, BindsTheHotKeysAndReportsTheActivatedOne) {
  uitest::App();
  // The test runs against a bus daemon of its own and is skipped when none is on the PATH.
  const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
  if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  QProcess bus;
  // --nofork keeps the daemon a child that kill can end, and --print-address=1 writes the bus
  // address to standard output.
  bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  // Waits up to 10 s for the address line.
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  {
    // Named connections, so both can be disconnected by name at the end.
    QDBusConnection portalBus = QDBusConnection::connectToBus(address, "tarnwell-fake-portal");
    ASSERT_TRUE(portalBus.isConnected());
    // The portal answers from a thread of its own, as a separate process would while the
    // client waits for a reply.
    QThread portalThread;
    TFakePortal portal(portalBus);
    portal.moveToThread(&portalThread);
    portalThread.start();
    // SubPath delivers the request and session paths below kPath to the same object.
    ASSERT_TRUE(portalBus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath));
    // Claims the portal's well-known name so the client's calls reach this connection.
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
    QDBusConnection client = QDBusConnection::connectToBus(address, "tarnwell-portal-client");
    {
      // Available is true only after the portal was found on the client's bus; the last test shows
      // false on a bus that never connected.
      TPortalHotKeys hotKeys(client);
      ASSERT_TRUE(hotKeys.Available());
      // The spy is created before Register because the portal sends Activated immediately after
      // the bind.
      QSignalSpy activated(&hotKeys, &TPortalHotKeys::Activated);
      // Slots holding 0 are not bound. The ids are "hotkey" plus the 1-based slot number, so only
      // hotkey1 and hotkey4 are expected.
      const int32_t values[4] = {HotKeyCtrl | HotKeyShift | 0x41, 0, 0, HotKeyAlt | 0x74};
      hotKeys.Register(values);
      // On a timeout the message shows the session path and what was bound.
      ASSERT_TRUE(activated.wait(10000))
          << portal.Session.toStdString() << " " << portal.Bound.join(',').toStdString();
      // The id "hotkey1" comes back as slot 1.
      EXPECT_EQ(activated.at(0).at(0).toInt(), 1);
      EXPECT_EQ(portal.Bound, QStringList({"hotkey1=CTRL+SHIFT+a", "hotkey4=ALT+F5"}));
      // Registering again replaces the session.
      hotKeys.Register(values);
      ASSERT_TRUE(activated.wait(10000));
      EXPECT_EQ(portal.Closed, 1);
    }
    // The object is unregistered before its thread stops and before it leaves scope.
    portalBus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    portalThread.quit();
    portalThread.wait();
    QDBusConnection::disconnectFromBus("tarnwell-portal-client");
    QDBusConnection::disconnectFromBus("tarnwell-fake-portal");
  }
  // The daemon is killed only after both connections are gone.
  bus.kill();
  bus.waitForFinished(5000);
}

TEST(PortalHotKeys, ABusWithoutThePortalOffersNone) {
  uitest::App();
  // A connection made from a name that was never connected, so no portal can be found.
  TPortalHotKeys hotKeys(QDBusConnection(QString("not connected")));
  EXPECT_FALSE(hotKeys.Available());
}
}  // namespace
