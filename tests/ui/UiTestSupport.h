#pragma once
// Shared pieces of the message-list and tray tests: a Qt application on the
// offscreen platform, the shared recording user interface with this folder's
// defaults, and builders for accounts, messages and junk entries.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <string>
#include <vector>

#include "RecordingUI.h"
#include "state/PopMain.h"

namespace uitest {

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

// Captions as they are (the identity in place of the translation).
inline std::string Id(const std::string& s) { return s; }

// Handles events until done() holds or ms pass; done()'s last value.
template <typename F>
bool WaitFor(F done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Runs answer on the next visible top-level window of type T (a dialog the code under
// test opens and waits for).
template <typename T, typename F>
void WhenShown(F answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<T*>(widget);
      if (!window || !window->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      answer(window);
      return;
    }
  });
  timer->start(20);
}

// The shared recording interface as the message-list tests expect it: the window is
// shown and the first account's tab is selected.
class TTestUI : public TRecordingUI {
 public:
  TTestUI() {
    Visible = true;
    SelectedTab = 0;
  }
};

// Appends an account with an empty message collection and returns it.
inline TAccountItem& AddAccount(TPopMain& main, const std::string& name, bool enabled = true) {
  TAccountItem& a = main.Accounts.Add();
  a.Name = name;
  a.Enabled = enabled;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  main.NumAccounts = main.Accounts.Count();
  return a;
}

struct TMsg {
  int Num;
  std::string From, Subject;
  int Size = 1;
  bool Viewed = false, New = false, Spam = false, Important = false, Protected = false, Ignored = false,
       Attachment = false, Allowed = false;
  std::string Address = "";
  std::string Date = "";
};

inline TMailItem& AddMessage(TAccountItem& a, const TMsg& m) {
  TMailItem& item = a.Mail->Add();
  item.MsgNum = m.Num;
  item.From = m.From;
  item.FromAddress = m.Address.empty() ? m.From + "@example.org" : m.Address;
  item.To = "me@example.org";
  item.Subject = m.Subject;
  item.Date = m.Date;
  item.Size = m.Size;
  item.Priority = 2;
  item.Viewed = m.Viewed;
  item.New = m.New;
  item.Spam = m.Spam;
  item.Important = m.Important;
  item.Protected = m.Protected;
  item.Ignored = m.Ignored;
  item.Attachment = m.Attachment;
  item.Allowed = m.Allowed;
  item.MsgKey = "key" + std::to_string(m.Num) + m.Subject;
  item.UID = "uid" + std::to_string(m.Num);
  return item;
}

inline void AddJunk(TAccountItem& a, const std::string& sender, const std::string& subject, int sizeKB,
                    const std::string& fileName) {
  TJunkEntry e;
  e.Sender = sender;
  e.Subject = subject;
  e.Recipients = "me@example.org";
  e.FileName = fileName;
  e.Date = 46000;
  e.SizeKB = static_cast<uint16_t>(sizeKB);
  a.JunkList.push_front(e);
}

}  // namespace uitest
