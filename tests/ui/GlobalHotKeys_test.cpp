// System-wide hot keys on a real (virtual) X server: the program grabs its hot key,
// the key is pressed through the XTEST extension, and the hot key's action runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <vector>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/options/HotKeyMap.h"

namespace {
// The first key code that carries keySym.
xcb_keycode_t KeyCode(xcb_connection_t* c, xcb_keysym_t keySym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  xcb_keycode_t found = 0;
  for (int k = 0; k < count && !found; ++k)
    for (int j = 0; j < reply->keysyms_per_keycode; ++j)
      if (syms[k * reply->keysyms_per_keycode + j] == keySym) found = setup->min_keycode + k;
  std::free(reply);
  return found;
}

// Presses and releases keys (in order, released in reverse) through XTEST.
void PressChord(xcb_connection_t* c, const std::vector<xcb_keycode_t>& keys) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  for (xcb_keycode_t k : keys) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, root, 0, 0, 0);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_flush(c);
}

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

TEST(GlobalHotKeys, RealProgramUnderXvfbRunsTheActionOfAPressedHotKey) {
  uitest::App();
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
  testsupport::TempDir dir;
  chmod(dir.Path().c_str(), 0700);
  const std::string marker = dir.File("client-ran");
  // The hot key's action 4 starts the mail client: here a script that leaves a mark.
  testsupport::WriteFile(dir.File("client.sh"), "#!/bin/sh\necho ran > '" + marker + "'\n");
  chmod(dir.File("client.sh").c_str(), 0755);
  const int32_t ctrlShiftF9 = HotKeyCtrl | HotKeyShift | 0x78;
  QDir().mkpath(QString::fromStdString(dir.File("data")));
  testsupport::WriteFile(dir.File("data/Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=1\nMinimized=1\nProgram=" + dir.File("client.sh") +
                             "\n[HotKeys]\nHotKey1=" + std::to_string(ctrlShiftF9) +
                             "\nHotKeyAction1=4\n[Account1]\nName=Home\nServer=127.0.0.1\nEnabled=0\n");
  // Inside xvfb-run: tell the test where the display is, then run the program on it.
  const std::string program = testsupport::BinaryDir() + "/bin/tarnwell";
  testsupport::WriteFile(dir.File("run.sh"), "#!/bin/sh\necho \"$DISPLAY $XAUTHORITY\" > '" +
                                                 dir.File("display") + "'\nexec '" + program +
                                                 "' /MULTIPLE '" + dir.File("data") + "'\n");
  chmod(dir.File("run.sh").c_str(), 0755);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.Path()));
  env.insert("HOME", QString::fromStdString(dir.Path()));
  QProcess xvfb;
  xvfb.setProcessEnvironment(env);
  xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", QString::fromStdString(dir.File("run.sh"))});
  ASSERT_TRUE(xvfb.waitForStarted(10000));

  QStringList display;
  uitest::WaitFor(
      [&] {
        display = QString::fromStdString(testsupport::ReadFile(dir.File("display"))).simplified().split(' ');
        return display.size() >= 2;
      },
      60000);
  ASSERT_EQ(display.size(), 2) << "xvfb-run did not start";
  qputenv("XAUTHORITY", display[1].toUtf8());
  xcb_connection_t* c = xcb_connect(display[0].toUtf8().constData(), nullptr);
  qunsetenv("XAUTHORITY");
  ASSERT_FALSE(xcb_connection_has_error(c));
  const std::vector<xcb_keycode_t> chord{KeyCode(c, 0xffe3 /* Control_L */), KeyCode(c, 0xffe1 /* Shift_L */),
                                         KeyCode(c, 0xffc6 /* F9 */)};
  for (xcb_keycode_t k : chord) ASSERT_NE(k, 0);

  // The program grabs the key once it is up: press until its action has run.
  EXPECT_TRUE(uitest::WaitFor(
      [&] {
        PressChord(c, chord);
        return uitest::WaitFor([&] { return Exists(marker); }, 500);
      },
      60000))
      << "the hot key's action did not run";
  xcb_disconnect(c);

  // Quit through a second start, as the user would.
  QProcess quit;
  env.insert("QT_QPA_PLATFORM", "offscreen");
  quit.setProcessEnvironment(env);
  quit.start(QString::fromStdString(program), {"/QUIT"});
  quit.waitForFinished(30000);
  if (!xvfb.waitForFinished(30000)) xvfb.kill();
}
}  // namespace
