// Notices through the desktop's notification service: a private session bus with a
// small notification service of the test's own sees the program's calls; without a
// service, or when it refuses, the tray's fallback shows the notice.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "app/Actions.h"
#include "base/Product.h"
#include "ui/tray/DesktopNotifier.h"
#include "ui/tray/TrayManager.h"

namespace {

// One call of Notify as the service received it.
struct TNotifyCall {
  QString App, Icon, Summary, Body;
  uint Replaces = 0;
  QStringList Actions;
  QVariantMap Hints;
  int Timeout = 0;
};

// org.freedesktop.Notifications, as far as the program uses it.
class TFakeNotifications : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  std::vector<TNotifyCall> Calls;
  bool Refuse = false;
  uint NextId = 41;

 public slots:
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
    if (Refuse) {
      sendErrorReply(QDBusError::Failed, "refused");
      return 0;
    }
    Calls.push_back({app, icon, summary, body, replaces, actions, hints, timeout});
    return replaces ? replaces : ++NextId;
  }
  QStringList GetCapabilities() { return {"body", "body-markup", "actions"}; }
  void CloseNotification(uint id) {}
  QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
    vendor = "test";
    version = "1";
    protocolVersion = "1.2";
    return "fake";
  }
};

// A dbus-daemon of the test's own on a socket in a scratch folder; the program's
// session bus for the whole test process.
class TPrivateBus {
 public:
  TPrivateBus() {
    FAddress = "unix:path=" + FDir.File("bus");
    // A configuration of its own: no services to start on demand, whatever the machine has.
    testsupport::WriteFile(
        FDir.File("bus.conf"),
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>" +
            FAddress +
            "</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n");
    FPid = fork();
    if (FPid == 0) {
      const std::string config = "--config-file=" + FDir.File("bus.conf");
      execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--nopidfile",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(FDir.File("bus")); ++i) usleep(50000);  // up to 10 s
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(FAddress));
  }
  ~TPrivateBus() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }
  bool Running() const { return std::filesystem::exists(FDir.File("bus")); }
  QString Address() const { return QString::fromStdString(FAddress); }

 private:
  testsupport::TempDir FDir;
  std::string FAddress;
  pid_t FPid = -1;
};

bool HaveDbusDaemon() { return system("command -v dbus-daemon >/dev/null 2>&1") == 0; }

class DesktopNotifier : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDbusDaemon()) GTEST_SKIP() << "dbus-daemon is not installed";
    // The bus first: whatever in Qt looks at the session bus must find this one.
    Bus = std::make_unique<TPrivateBus>();
    ASSERT_TRUE(Bus->Running());
    uitest::App();
  }

  // Puts the fake service on the bus under its well-known name.
  void StartService() {
    ServiceBus =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Bus->Address(), "fake-service"));
    ASSERT_TRUE(ServiceBus->isConnected());
    ASSERT_TRUE(ServiceBus->registerObject("/org/freedesktop/Notifications", &Service,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(ServiceBus->registerService("org.freedesktop.Notifications"));
  }

  void TearDown() override {
    if (ServiceBus) QDBusConnection::disconnectFromBus("fake-service");
  }

  uitest::TTestUI UI;
  TPopMain Main{UI};
  std::unique_ptr<TPrivateBus> Bus;
  TFakeNotifications Service;
  std::unique_ptr<QDBusConnection> ServiceBus;
};

}  // namespace

TEST_F(DesktopNotifier, NoticesGoToTheServiceEachKindReplacingItsOwn) {
  StartService();
  QWidget window;
  TTrayManager tray(Main, &window);
  QSignalSpy actions(&tray, &TTrayManager::ActionRequested);

  tray.ShowBalloon("Mail Info", "Home\t3 msgs.\r\n<Work>\t1 msgs.\r\n", 30, TBalloonKind::Info);
  ASSERT_TRUE(uitest::WaitFor([&] { return Service.Calls.size() == 1; }, 10000));
  const TNotifyCall first = Service.Calls[0];
  EXPECT_EQ(first.App, "Tarnwell");
  EXPECT_EQ(first.Icon, "tarnwell");
  EXPECT_EQ(first.Summary, TTrayManager::BalloonTitle("Mail Info"));
  EXPECT_EQ(first.Replaces, 0u);
  EXPECT_EQ(first.Timeout, 30000);
  EXPECT_TRUE(first.Actions.contains("default"));
  EXPECT_EQ(first.Hints.value("desktop-entry").toString(), "org.tarnwell.Tarnwell");
  // Line ends as the service wants them; a service that reads markup gets it escaped
  // once it has told its capabilities (asked with the first notice).
  EXPECT_TRUE(first.Body.startsWith("Home\t3 msgs.\n")) << first.Body.toStdString();
  ASSERT_TRUE(uitest::WaitFor([&] { return tray.Notifier()->LastId(TDesktopNotifier::nkMail) != 0; }, 10000));
  const uint mailId = tray.Notifier()->LastId(TDesktopNotifier::nkMail);

  // The next new-mail notice replaces the first; an error notice stands on its own.
  tray.ShowBalloon("Mail Info", "Home\t4 msgs.\r\n<Work>\t1 msgs.\r\n", 30, TBalloonKind::Info);
  tray.ShowBalloon(ProductTitle, "Error: Still Busy Checking", 15, TBalloonKind::Error);
  ASSERT_TRUE(uitest::WaitFor([&] { return Service.Calls.size() == 3; }, 10000));
  EXPECT_EQ(Service.Calls[1].Replaces, mailId);
  EXPECT_EQ(Service.Calls[1].Body, "Home\t4 msgs.\n&lt;Work&gt;\t1 msgs.\n");
  EXPECT_EQ(Service.Calls[2].Replaces, 0u);
  EXPECT_EQ(Service.Calls[2].Summary, TTrayManager::BalloonTitle(ProductTitle));
  EXPECT_EQ(Service.Calls[2].Timeout, 15000);
  EXPECT_EQ(tray.BalloonWindow(), nullptr);  // nothing fell back

  // The notice's action opens the message list.
  QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                   "org.freedesktop.Notifications", "ActionInvoked");
  signal << mailId << QString("default");
  ServiceBus->send(signal);
  ASSERT_TRUE(uitest::WaitFor([&] { return actions.count() == 1; }, 10000));
  EXPECT_EQ(actions.at(0).at(0).toInt(), static_cast<int>(acShow));
}

TEST_F(DesktopNotifier, WithoutAServiceOrWhenItRefusesTheTrayFallbackShowsTheNotice) {
  QWidget window;
  TTrayManager tray(Main, &window);
  EXPECT_FALSE(tray.Notifier()->ServiceAvailable());
  tray.ShowBalloon("Important", "Ann\tInvoice", 30, TBalloonKind::Info);
  ASSERT_NE(tray.BalloonWindow(), nullptr);  // no tray on this platform: the message window
  EXPECT_EQ(tray.BalloonWindow()->text(), "Ann\tInvoice");
  tray.BalloonWindow()->close();
  uitest::WaitFor([&] { return tray.BalloonWindow() == nullptr; }, 5000);

  StartService();
  Service.Refuse = true;
  EXPECT_TRUE(tray.Notifier()->ServiceAvailable());
  tray.ShowBalloon(ProductTitle, "Error: Still Busy Checking", 15, TBalloonKind::Error);
  ASSERT_TRUE(uitest::WaitFor([&] { return tray.BalloonWindow() != nullptr; }, 10000));
  EXPECT_EQ(tray.BalloonWindow()->text(), "Error: Still Busy Checking");
  EXPECT_TRUE(Service.Calls.empty());
}

#include "DesktopNotifier_test.moc"
