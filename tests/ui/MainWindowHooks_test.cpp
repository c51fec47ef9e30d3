// The main window's side of an account check and of the lists page: the "Connection
// Error" window, Stop during a check against a real server, and the pages' frames.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

#include "Dovecot.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"
#include "model/ItemKey.h"
#include "store/DataLock.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/window/frmPopMain.h"

namespace {

class MainWindowHooks : public ::testing::Test {
 protected:
  MainWindowHooks() {
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=127.0.0.1\n");
    Window.FormCreate({FData.Path()});
    Window.Main().Settings.CheckOnline = false;
  }
  TAccountItem& Acc() { return Window.Main().Account(1); }

  QApplication& FApp = uitest::App();  // before any widget
  testsupport::TempDir FData;
  TfrmPopMain Window;
};

// A loopback port where nothing listens.
int ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

TEST_F(MainWindowHooks, RefusedConnectionShowsOneModelessErrorWindowWithTheAccountsText) {
  Acc().Port = ClosedPort();
  Acc().TLS = "off";
  ASSERT_EQ(CheckAccount(Window.Main(), 1, true), -1);
  TfrmConnectionError* dialog = Window.ConnectionErrorWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "Connection Error");
  EXPECT_TRUE(dialog->lblAccount->text().startsWith("Home: ")) << dialog->lblAccount->text().toStdString();
  EXPECT_GT(dialog->lblAccount->text().size(), 6);
  EXPECT_FALSE(Window.ProgressBar()->isVisible());  // the check hid its panel again

  // A second failure updates the open window; OK closes it.
  Window.ShowConnectionError(1, "<b>-ERR</b> Authentication failed.");
  EXPECT_EQ(Window.ConnectionErrorWindow(), dialog);
  EXPECT_EQ(dialog->lblAccount->text(), "Home: <b>-ERR</b> Authentication failed.");
  EXPECT_EQ(Window.findChildren<TfrmConnectionError*>().size(), 1);
  dialog->btnOK->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window.ConnectionErrorWindow(), nullptr);
}

TEST_F(MainWindowHooks, StopButtonEndsARunningCheckAsUserAborted) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  for (int i = 0; i < 5; ++i) server.AddMessage("Subject: hi\r\nFrom: a@x\r\n\r\nbody\r\n");
  Acc().Port = server.PlainPort();
  Acc().Login = server.User();
  Acc().Password = server.Password();
  Acc().TLS = "off";
  Window.Main().Settings.QuickCheck = false;
  Window.Main().Lists.Allow.Add("*");
  bool panelSeen = false;
  QTimer stopper;  // fires from the check's own event pumping
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (!Window.Main().Run.Busy.Checking() || !Window.StopButton()->isVisible()) return;
    panelSeen = true;
    Window.StopButton()->click();
  });
  stopper.start(0);
  EXPECT_EQ(CheckAccount(Window.Main(), 1, true), -1);
  stopper.stop();
  EXPECT_TRUE(panelSeen);
  EXPECT_EQ(Acc().Status.rfind("User Aborted. -- ", 0), 0u) << Acc().Status;
  EXPECT_EQ(Window.ConnectionErrorWindow(), nullptr);
  EXPECT_FALSE(Window.Main().Run.Busy.Any());
}

// Stop while the check waits for another program's check of the same folder: the same
// "User Aborted." as a running check, not an error, and no login.
TEST_F(MainWindowHooks, StopWhileWaitingForAnotherProgramsCheckIsUserAborted) {
  Acc().Port = ClosedPort();
  Acc().TLS = "off";
  TDataLock other(Window.Main().Paths.ProgramFolder, "check", true);
  ASSERT_TRUE(other.Held());
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (Window.Main().Run.Busy.Checking() && Window.StopButton()->isVisible()) Window.StopButton()->click();
  });
  stopper.start(0);
  EXPECT_EQ(CheckAccount(Window.Main(), 1, true), -1);
  stopper.stop();
  EXPECT_EQ(Acc().Status.rfind("User Aborted. -- ", 0), 0u) << Acc().Status;
  EXPECT_EQ(Window.ConnectionErrorWindow(), nullptr);
}

// A check asked for while a preview downloads waits for the download; the window shows it
// as running, and Stop calls it off without cutting the preview short.
TEST_F(MainWindowHooks, StopCallsOffACheckWaitingForAPreviewDownload) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  std::string big = "From: big@example.org\r\nTo: bob@example.org\r\nSubject: Big\r\n\r\n";
  const std::string line = std::string(76, 'x') + "\r\n";
  while (big.size() < 3 * 1024 * 1024) big += line;
  server.AddMessage(big);
  Acc().Port = server.PlainPort();
  Acc().Login = server.User();
  Acc().Password = server.Password();
  Acc().TLS = "off";
  Window.Main().Lists.Allow.Add("*");
  ASSERT_GE(CheckAccount(Window.Main(), 1, false), 0);
  ASSERT_EQ(Acc().Mail->Count(), 1);
  const TItemKey key = MessageKeyOf(Acc().Mail->Items(0));

  bool asked = false, stopShown = false;
  QTimer during;  // fires from the download's own event pumping
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (asked || !Window.Main().Run.Busy.Is(TBusyKind::Preview)) return;
    asked = true;
    CheckCommand(Window.Main(), false);
    stopShown = Window.StopButton()->isVisible();
    Window.StopButton()->click();
  });
  during.start(0);
  Window.show();
  TfrmPreview* preview = TfrmPreview::OpenPreview(Window.Main(), 1, key, &Window);
  during.stop();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(stopShown);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->edSubject->text(), "Big");  // the download was not cut short
  EXPECT_TRUE(Window.Main().Run.CheckQueue.Empty());
  EXPECT_EQ(Acc().Status, "User Aborted.");
  EXPECT_FALSE(Window.StopButton()->isVisible());
  // Nothing runs later either: no queued check is left for the timer.
  TimerFired(Window.Main(), kQueuedCheckTimerId);
  EXPECT_EQ(Acc().Status, "User Aborted.");
  EXPECT_FALSE(Window.Main().Run.Busy.Any());
  preview->close();
}

TEST_F(MainWindowHooks, PagesHoldTheirFramesAndLeavingEditedListsAsks) {
  auto* lists = qobject_cast<TframeWhiteBlack*>(Window.Page(pgLists));
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists, Window.ListsFrame());
  // The autoresponder panel lives in the options page, shown by its tree entry.
  ASSERT_NE(Window.AutorespondFrame(), nullptr);
  EXPECT_TRUE(Window.Page(pgSettings)->isAncestorOf(Window.AutorespondFrame()));

  // Lists changed elsewhere show on the page.
  Window.Main().Lists.Block.Add("spam@x");
  Window.ReloadListsPage();
  EXPECT_EQ(lists->memBlackList->toPlainText(), "spam@x\n");

  Window.ShowPage(pgLists);
  lists->memBlackList->setPlainText("other@x");
  ASSERT_TRUE(Window.Main().Lists.Unsaved);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        asked = true;
        box->button(QMessageBox::No)->click();  // revert the edit
      }
  });
  Window.ShowPage(pgMessages);
  EXPECT_TRUE(asked);
  EXPECT_EQ(Window.ActivePage(), pgMessages);
  // No reverts to the lists on disk, where nothing was ever saved.
  EXPECT_EQ(lists->memBlackList->toPlainText(), "");
  EXPECT_EQ(Window.Main().Lists.Block.Count(), 0);
  EXPECT_FALSE(Window.Main().Lists.Unsaved);
}

TEST_F(MainWindowHooks, EscapeHidesTheIdleWindowAndStopsAsTheStopButtonDoes) {
  Window.Main().Settings.MinimizeTray = false;
  TCheckRun run(true);
  {
    TActiveCheckRun active(Window.Main().Run.ActiveRun, run);
    Window.EscapePressed();
  }
  EXPECT_TRUE(run.Aborted);
  EXPECT_TRUE(Window.Main().Run.InTray);

  Window.ShowMainWindow();
  TBusyScope checking(Window.Main().Run.Busy, TBusyKind::Check);     // a check and a deletion under way:
  TBusyScope deleting(Window.Main().Run.Busy, TBusyKind::Deletion);  // Esc only stops them
  Window.EscapePressed();
  EXPECT_FALSE(Window.Main().Run.Busy.Any());
  EXPECT_FALSE(Window.Main().Run.InTray);
}

}  // namespace
