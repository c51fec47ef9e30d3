// The first start of the real program on a small X screen with a window manager
// (Xvfb + openbox): the framed main window lies inside the screen, and the
// connection error of the start-up check is on top of it and focused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "model/AccountItem.h"
#include "store/AccountStore.h"

namespace {

// Xvfb with one small screen and openbox on it, stopped at the end.
class TSmallDesktop {
 public:
  bool Start(int width, int height) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        FMissing = tool;
        return false;
      }
    FXvfb.setProcessChannelMode(QProcess::MergedChannels);
    // -displayfd 1: the server picks a free display and prints its number.
    FXvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(width).arg(height),
                         "-nolisten", "tcp"});
    if (!FXvfb.waitForStarted(10000)) return false;
    QDeadlineTimer deadline(20000);
    QString number;
    while (!deadline.hasExpired()) {
      FXvfb.waitForReadyRead(200);
      FOutput += QString::fromUtf8(FXvfb.readAll());
      const auto match =
          QRegularExpression("^(\\d+)\\s*$", QRegularExpression::MultilineOption).match(FOutput);
      if (match.hasMatch()) {
        number = match.captured(1);
        break;
      }
    }
    if (number.isEmpty()) return false;
    FDisplay = ":" + number;
    FWm.setProcessEnvironment(Env());
    FWm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FWm.start("openbox", {"--sm-disable"});
    if (!FWm.waitForStarted(10000)) return false;
    // The window manager is there once it names itself on the root window.
    return WaitFor([this] {
      return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    });
  }
  ~TSmallDesktop() {
    for (QProcess* p : {&FWm, &FXvfb}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  const char* Missing() const { return FMissing; }
  QProcessEnvironment Env() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", FDisplay);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("WAYLAND_DISPLAY");
    return env;
  }
  // Runs an X tool on this display; its output.
  QString Run(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The ids of the visible windows whose title is name.
  QStringList Windows(const QString& name) const {
    QString pattern = name;
    pattern.replace(".", "\\.");
    return Run("xdotool", {"search", "--onlyvisible", "--name", "^" + pattern + "$"})
        .split('\n', Qt::SkipEmptyParts);
  }
  // The window's frame (window manager's decoration included) on the screen.
  QRect Frame(const QString& id) const {
    const QString info = Run("xwininfo", {"-frame", "-id", id});
    auto value = [&info](const char* key) {
      const auto m = QRegularExpression(QString(key) + ":\\s*(-?\\d+)").match(info);
      return m.hasMatch() ? m.captured(1).toInt() : -100000;
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
  }
  // The window ids of _NET_CLIENT_LIST_STACKING, bottom first, as decimal numbers.
  QList<qulonglong> Stacking() const {
    QList<qulonglong> ids;
    const QString text = Run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    for (const auto& m : QRegularExpression("0x[0-9a-fA-F]+").globalMatch(text))
      ids << m.captured(0).toULongLong(nullptr, 16);
    return ids;
  }
  qulonglong ActiveWindow() const {
    const auto m = QRegularExpression("0x[0-9a-fA-F]+").match(Run("xprop", {"-root", "_NET_ACTIVE_WINDOW"}));
    return m.hasMatch() ? m.captured(0).toULongLong(nullptr, 16) : 0;
  }

 private:
  QProcess FXvfb, FWm;
  QString FDisplay, FOutput;
  const char* FMissing = "Xvfb";
};

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    chmod(FRuntime.Path().c_str(), 0700);
    if (!FDesktop.Start(640, 480)) {
      if (FDesktop.Missing())
        GTEST_SKIP() << FDesktop.Missing() << " is not installed (scripts/install-deps.sh)";
      FAIL() << "Xvfb with openbox did not start";
    }
  }
  void TearDown() override {
    if (FProgram.state() != QProcess::NotRunning) {
      FProgram.terminate();
      if (!FProgram.waitForFinished(15000)) FProgram.kill();
      FProgram.waitForFinished(5000);
    }
  }

  // An account on a port where nothing listens, checked at start when checkAtStart.
  void WriteSettings(bool checkAtStart) {
    TIniFile ini(FData.File("Tarnwell 1.0.ini"));
    TAccountItem a;
    a.Name = "Home";
    a.Server = "127.0.0.1";
    a.Port = 1;  // nothing listens there: the connection is refused at once
    a.Login = "ann";
    a.TLS = "off";
    a.Enabled = true;
    WriteAccountSection(ini, 1, a);
    ini.WriteInteger("Options", "NumAccounts", 1);
    ini.WriteBool("Options", "CheckStartup", checkAtStart);
    ini.WriteInteger("Options", "FirstWait", 0);
    ASSERT_TRUE(ini.UpdateFile(true));
  }

  void StartProgram() {
    QProcessEnvironment env = FDesktop.Env();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FRuntime.Path()));
    env.insert("HOME", QString::fromStdString(FRuntime.Path()));
    FProgram.setProcessEnvironment(env);
    FProgram.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProgram.start(QString::fromStdString(testsupport::BinaryDir() + "/bin/tarnwell"),
                   {"/MULTIPLE", QString::fromStdString(FData.Path())});
    ASSERT_TRUE(FProgram.waitForStarted(10000));
  }

  testsupport::TempDir FRuntime, FData;
  TSmallDesktop FDesktop;
  QProcess FProgram;
};

}  // namespace

TEST_F(FirstStart, TheWindowFitsInsideASmallScreenWithItsFrame) {
  WriteSettings(false);
  StartProgram();
  QStringList main;
  ASSERT_TRUE(uitest::WaitFor([&] { return !(main = FDesktop.Windows("Tarnwell 1.0")).isEmpty(); }, 30000))
      << "the main window did not appear";
  const QRect screen(0, 0, 640, 480);
  // The frame settles once the window manager has framed and placed the window.
  QRect frame;
  EXPECT_TRUE(uitest::WaitFor(
      [&] {
        frame = FDesktop.Frame(main.first());
        return screen.contains(frame);
      },
      10000))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_GT(frame.width(), 200);
  EXPECT_GT(frame.height(), 200);
}

TEST_F(FirstStart, TheConnectionErrorOfTheStartupCheckIsOnTopAndFocused) {
  WriteSettings(true);
  StartProgram();
  QStringList main, error;
  ASSERT_TRUE(uitest::WaitFor(
      [&] {
        main = FDesktop.Windows("Tarnwell 1.0");
        error = FDesktop.Windows("Connection Error");
        return !main.isEmpty() && !error.isEmpty();
      },
      30000))
      << "main window " << main.size() << ", error window " << error.size();
  const qulonglong mainId = main.first().toULongLong(), errorId = error.first().toULongLong();
  // The window manager lists client windows bottom first; the error window lies above.
  EXPECT_TRUE(uitest::WaitFor(
      [&] {
        const QList<qulonglong> stacking = FDesktop.Stacking();
        return stacking.indexOf(errorId) > stacking.indexOf(mainId) && stacking.indexOf(mainId) >= 0;
      },
      10000));
  EXPECT_TRUE(uitest::WaitFor([&] { return FDesktop.ActiveWindow() == errorId; }, 10000))
      << "active " << FDesktop.ActiveWindow() << ", error window " << errorId << ", main " << mainId << " ("
      << main.join(",").toStdString() << ")";
  EXPECT_TRUE(QRect(0, 0, 640, 480).contains(FDesktop.Frame(error.first())));
}
