// Two real tarnwell processes: a second start hands its command to the running one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/window/SingleInstance.h"

namespace {
// One private environment for the processes of a test: their own runtime folder
// (and so their own socket), a fresh data folder and the request trace.
class TInstanceEnv {
 public:
  TInstanceEnv() {
    chmod(FDir.Path().c_str(), 0700);
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert("QT_QPA_PLATFORM", "offscreen");
    FEnv.insert("XDG_RUNTIME_DIR", QString::fromStdString(FDir.Path()));
    FEnv.insert("TARNWELL_TRACE_FILE", Trace());
  }
  QString Data() const { return QString::fromStdString(FDir.Path()); }
  QString Trace() const { return QString::fromStdString(FDir.File("trace.txt")); }
  QStringList TraceLines() const {
    QFile file(Trace());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Waits until the trace holds count lines.
  bool WaitForTrace(int count, int ms = 20000) const {
    return uitest::WaitFor([&] { return TraceLines().size() >= count; }, ms);
  }
  static QString Program() { return QString::fromStdString(testsupport::BinaryDir() + "/bin/tarnwell"); }
  // Starts tarnwell, or with wrapper (xvfb-run) the wrapper around it.
  void Start(QProcess& process, const QStringList& args, const QStringList& wrapper = {}) const {
    QProcessEnvironment env = FEnv;
    if (!wrapper.isEmpty()) env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (wrapper.isEmpty())
      process.start(Program(), args);
    else
      process.start(wrapper.first(), wrapper.mid(1) + QStringList{Program()} + args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }
  // Runs a start to its end; its exit code, -1 when it did not end in time.
  int Run(const QStringList& args) const {
    QProcess process;
    Start(process, args);
    if (!process.waitForFinished(15000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

 private:
  testsupport::TempDir FDir;
  QProcessEnvironment FEnv;
};

TEST(SingleInstance, SecondStartHandsActionsInOrderAndQuitEndsTheFirst) {
  uitest::App();
  TInstanceEnv env;
  QProcess first;
  env.Start(first, {env.Data() + "data"});
  ASSERT_TRUE(env.WaitForTrace(1)) << "first instance did not get ready";
  EXPECT_EQ(env.TraceLines(), QStringList{"READY"});

  // Other switches between the actions are skipped; an unknown name gives code 0.
  EXPECT_EQ(env.Run({"/ACTION:CHECK", "/QUIT", "-action:foo", "/ACTION:SHOW"}), 0);
  ASSERT_TRUE(env.WaitForTrace(4));
  EXPECT_EQ(env.TraceLines(), (QStringList{"READY", "ACTION 3", "ACTION 0", "ACTION 1"}));

  EXPECT_EQ(env.Run({"/QUIT"}), 0);
  ASSERT_TRUE(first.waitForFinished(15000)) << "first instance did not quit";
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(env.TraceLines().last(), "QUIT");
  // It saved its window layout on the way out, into the data folder it made.
  const std::string ini = testsupport::ReadFile(env.Data().toStdString() + "data/Tarnwell 1.0.ini");
  EXPECT_NE(ini.find("[Position]"), std::string::npos) << ini;
}

TEST(SingleInstance, QuitWithNothingRunningEndsAtOnceAndMultipleAlwaysStarts) {
  uitest::App();
  TInstanceEnv env;
  EXPECT_EQ(env.Run({"/QUIT"}), 0);
  EXPECT_TRUE(env.TraceLines().isEmpty()) << "a window was created";

  // /QUIT /MULTIPLE starts a new instance; it ends on SIGTERM like at a session's end.
  QProcess multiple;
  env.Start(multiple, {"/QUIT", "/MULTIPLE", env.Data() + "data"});
  ASSERT_TRUE(env.WaitForTrace(1));
  EXPECT_EQ(env.TraceLines(), QStringList{"READY"});
  multiple.terminate();
  ASSERT_TRUE(multiple.waitForFinished(15000));
  EXPECT_EQ(multiple.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(multiple.exitCode(), 0);
}

// The real program on a real (virtual) X server: it starts, shows itself, and quits
// on a second start's QUIT, saving its window layout.
TEST(SingleInstance, RealProgramUnderXvfb) {
  uitest::App();
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
  TInstanceEnv env;
  QProcess program;
  env.Start(program, {env.Data() + "data"}, {xvfbRun, "-a"});
  ASSERT_TRUE(env.WaitForTrace(1, 60000)) << "the program did not start under Xvfb";
  EXPECT_EQ(env.Run({"/QUIT"}), 0);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_NE(testsupport::ReadFile(env.Data().toStdString() + "data/Tarnwell 1.0.ini").find("[Position]"),
            std::string::npos);
}

TEST(SingleInstance, ASocketThatDoesNotGreetAsTarnwellIsNotARunningInstance) {
  uitest::App();
  testsupport::TempDir runtime;
  chmod(runtime.Path().c_str(), 0700);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path()));
  QLocalServer other;
  ASSERT_TRUE(other.listen(TSingleInstance::SocketPath()));
  QObject::connect(&other, &QLocalServer::newConnection,
                   [&other] { other.nextPendingConnection()->write("Another program\n"); });
  QThread* thread = QThread::create([] {
    EXPECT_FALSE(TSingleInstance::HandOver({{TInstanceRequestKind::Show, 0}}, 2000));
  });
  thread->start();
  while (!thread->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  delete thread;
  qunsetenv("XDG_RUNTIME_DIR");
}
}  // namespace
