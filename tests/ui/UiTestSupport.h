#pragma once
// Shared pieces of the window tests: a Qt application on the offscreen platform, the one
// wait for a condition, answering a dialog the code under test opens, and (from
// MailBuilders.h, which has no Qt in it) the recording user interface and the builders of
// accounts, messages and junk entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <string>

#include "MailBuilders.h"

namespace uitest {

using namespace testsupport;

// The one QApplication of the test program (offscreen unless a platform is set).
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: a static QApplication would be torn down at exit after
  // Qt's own globals, which crashes the process once every test has passed.
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

// Handles events until done() holds or ms pass; done()'s last value. The one wait of
// the window tests: for the window's own events, for other processes and for servers.
template <typename F>
bool WaitFor(F done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Objects given to deleteLater go only once the loop is back at this level.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);  // processEvents returns at once when nothing is pending
  }
  return done();
}

// Runs answer on the next visible top-level window of type T (a dialog the code under
// test opens and waits for), if one is shown within ms and while the test that asked
// is still running. A window that does not come in time is a failure of that test; a
// later test's window is never answered.
template <typename T, typename F>
void WhenShown(F answer, int ms = 30000) {
  const ::testing::TestInfo* asking = ::testing::UnitTest::GetInstance()->current_test_info();
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(ms);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, asking, deadline, ms] {
    auto finish = [timer] {
      timer->stop();
      timer->deleteLater();
    };
    if (::testing::UnitTest::GetInstance()->current_test_info() != asking) return finish();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<T*>(widget);
      if (!window || !window->isVisible()) continue;
      finish();
      answer(window);
      return;
    }
    if (deadline.hasExpired()) {
      finish();
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown within " << ms << " ms";
    }
  });
  timer->start(20);
}

}  // namespace uitest
