// The scheduler's decisions: quiet hours, the AutoCheck switch, timers, the check
// queue, and the Check / Check All commands.
#include <gtest/gtest.h>

#include <ctime>

#include "CheckFixture.h"
#include "base/CheckClock.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"

namespace {

// Converts a time of day to seconds since midnight, the unit InQuietPeriod and ClockAt take: H(23,
// 30) = 23 * 3600 + 30 * 60 = 84600.
constexpr int H(int h, int m = 0) { return h * 3600 + m * 60; }

// A clock standing at today's local time of day t.
TCheckClock ClockAt(int t) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = t / 3600;
  tm.tm_min = t / 60 % 60;
  tm.tm_sec = t % 60;
  // With -1, mktime decides whether daylight saving applies, so the clock shows the requested
  // local hour on any date.
  tm.tm_isdst = -1;
  const auto at = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  // The lambda captures one fixed instant, so Main.Clock never advances during a test.
  return [at] { return at; };
}

class Scheduler : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    // An allow-all list keeps every message, so each check leaves its mailbox as it was.
    Main.Lists.Allow.Add("*");
  }
  // Each checked account records two calls, "N checking" and then "N", so one checked account
  // counts as 2.
  std::vector<std::string> Checked() { return UI.With("UpdateAccountTab"); }
};

}  // namespace

// A start after its end wraps past midnight, and both ends count as quiet: 20:00 to 08:00 is quiet
// at 08:00 and at 20:00 but not at 08:01. Equal ends are quiet only at that minute.
TEST(QuietPeriod, BothEndsIncludedAndAcrossMidnight) {
  struct Case {
    int start, end, t;
    bool quiet;
  } cases[] = {
      {H(20), H(8), H(23, 30), true}, {H(20), H(8), H(7, 59), true},  {H(20), H(8), H(8), true},
      {H(20), H(8), H(8, 1), false},  {H(20), H(8), H(20), true},     {H(20), H(8), H(19, 59), false},
      {H(20), H(8), 0, true},         {H(9), H(17), H(12), true},     {H(9), H(17), H(8, 59), false},
      {H(9), H(17), H(17), true},     {H(9), H(17), H(17, 1), false}, {H(9), H(9), H(9), true},
      {H(9), H(9), H(9, 1), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InQuietPeriod(c.t, c.start, c.end), c.quiet) << c.start << "-" << c.end << " at " << c.t;
}

TEST_F(Scheduler, AutomaticChecksRespectQuietHoursAndTheSwitchButManualOnesDoNot) {
  AddAccount(1);
  Main.Settings.DontCheckTimes = true;  // default 20:00 to 08:00
  // 23:30 lies inside the default quiet period, so the timer below checks nothing.
  Main.Clock = ClockAt(H(23, 30));
  EXPECT_FALSE(CanAutoCheck(Main));
  TimerFired(Main, kCheckTimerId);
  EXPECT_TRUE(Checked().empty());
  CheckAllCommand(Main);  // the user's Check All runs anyway
  EXPECT_EQ(Checked().size(), 2u);

  Main.Clock = ClockAt(H(8, 1));
  EXPECT_TRUE(CanAutoCheck(Main));
  AutoCheckCommand(Main);  // switched off: no automatic trigger checks
  EXPECT_FALSE(CanAutoCheck(Main));
  AutoCheckCommand(Main);
  EXPECT_TRUE(CanAutoCheck(Main));

  Main.Settings.CheckWhileMinimized = true;
  // With CheckWhileMinimized set, automatic checks run only while Run.InTray is true.
  EXPECT_FALSE(CanAutoCheck(Main));
  Main.Run.InTray = true;
  EXPECT_TRUE(CanAutoCheck(Main));
}

TEST_F(Scheduler, TimersFollowTimerAccount) {
  AddAccount(0);
  AddAccount(0).Messages.clear();
  Main.Account(2).Enabled = false;
  Main.Settings.Interval = 3;
  SetupAccountTimers(Main);
  // Without TimerAccount there is one global timer, id 1: Interval 3 minutes * 60000 = 180000 ms.
  EXPECT_EQ(UI.Calls, (std::vector<std::string>{"StartTimer 1 180000"}));

  UI.Calls.clear();
  Main.Settings.TimerAccount = true;
  SetupAccountTimers(Main);
  // Per-account timers replace the global one: account 1 gets id 1001, and disabled account 2 has
  // its 1002 stopped.
  EXPECT_EQ(UI.Calls, (std::vector<std::string>{"StopTimer 1", "StartTimer 1001 300000", "StopTimer 1002"}));
  EXPECT_EQ(Main.Account(1).Timer, 1001);

  UI.Calls.clear();
  Main.Settings.TimerAccount = false;
  SetupAccountTimers(Main);
  EXPECT_EQ(UI.Calls, (std::vector<std::string>{"StartTimer 1 180000", "StopTimer 1001", "StopTimer 1002"}));
  // Switching back clears the account's timer id to 0 and stops both per-account timers.
  EXPECT_EQ(Main.Account(1).Timer, 0);

  UI.Calls.clear();
  Main.Settings.CheckStartup = true;
  Main.Settings.FirstWait = 10;
  StartupChecks(Main);
  // FirstWait is in seconds and becomes a one-shot timer, id 2, of 10000 ms.
  EXPECT_EQ(UI.Calls.front(), "StartTimer 2 10000 once");
  UI.Calls.clear();
  TimerFired(Main, kFirstWaitTimerId);
  // Firing stops the one-shot timer before the startup checks run.
  EXPECT_EQ(UI.Calls.front(), "StopTimer 2");
  EXPECT_EQ(Checked().size(), 2u);  // account 1 only: account 2 is disabled
}

TEST_F(Scheduler, AccountTimersQueueWhileBusyAndDrainInOrderOnce) {
  AddAccount(1);
  AddAccount(1);
  AddAccount(1);
  {
    // Busy stays marked until this scope closes, so the ticks inside it only queue.
    TBusyScope checking(Main.Run.Busy, TBusyKind::Check);  // a check is running
    AccountTimerTick(Main, 3);
    AccountTimerTick(Main, 1);
    AccountTimerTick(Main, 3);
    EXPECT_TRUE(Checked().empty());
    // The duplicate tick for account 3 does not add a second entry, which leaves 3 and 1.
    EXPECT_EQ(Main.Run.CheckQueue.Count(), 2);
  }
  AccountTimerTick(Main, 2);  // the next tick with no check running drains the queue
  // Queued accounts run first, in arrival order, and the account whose tick drained the queue runs
  // last.
  EXPECT_EQ(Checked(), (std::vector<std::string>{"UpdateAccountTab 3 checking", "UpdateAccountTab 3",
                                                 "UpdateAccountTab 1 checking", "UpdateAccountTab 1",
                                                 "UpdateAccountTab 2 checking", "UpdateAccountTab 2"}));
  EXPECT_TRUE(Main.Run.CheckQueue.Empty());
}

TEST_F(Scheduler, CheckAllSkipsDisabledAccountsAndRefusesWhileBusy) {
  AddAccount(1);
  AddAccount(1);
  Main.Account(1).Enabled = false;
  UI.SelectedTab = 1;
  CheckAllAccounts(Main);
  EXPECT_EQ(Checked(), (std::vector<std::string>{"UpdateAccountTab 2 checking", "UpdateAccountTab 2"}));
  // With tab 1 selected, the shown list is account 2's, the only enabled account.
  EXPECT_EQ(UI.With("ShowAccountMessages"), std::vector<std::string>{"ShowAccountMessages 2"});
  EXPECT_EQ(Main.Account(2).Mail->Count(), 1);

  UI.Calls.clear();
  TBusyScope checking(Main.Run.Busy, TBusyKind::Check);
  CheckAllAccounts(Main);
  // A busy Check All reports through a balloon, and NoError silences that report.
  EXPECT_EQ(UI.Calls, std::vector<std::string>{"ShowBalloon Tarnwell 1.0: Error: Still Busy Checking"});
  UI.Calls.clear();
  Main.Settings.NoError = true;
  CheckAllAccounts(Main);
  EXPECT_TRUE(UI.Calls.empty());
}

TEST_F(Scheduler, ShiftCheckForcesFullChecksUntilTheNextPlainCheck) {
  Main.Settings.QuickCheck = true;
  TMemoryProtocol& box = AddAccount(2);
  UI.SelectedTab = 0;
  CheckCommand(Main, true);
  EXPECT_TRUE(Main.Run.ForceFullCheck);
  box.Commands.clear();
  CheckAllAccounts(Main);  // an automatic pass in between is a full check too
  // A forced full check sends STAT and no UIDL even with QuickCheck on, and its status starts
  // "Checked:".
  EXPECT_EQ(std::count(box.Commands.begin(), box.Commands.end(), "STAT"), 1);
  EXPECT_EQ(std::count(box.Commands.begin(), box.Commands.end(), "UIDL"), 0);
  EXPECT_EQ(Main.Account(1).Status.rfind("Checked:", 0), 0u);

  box.Commands.clear();
  // A plain check clears ForceFullCheck, so quick checking resumes without STAT.
  CheckCommand(Main, false);
  EXPECT_FALSE(Main.Run.ForceFullCheck);
  EXPECT_EQ(std::count(box.Commands.begin(), box.Commands.end(), "STAT"), 0);
  EXPECT_EQ(Main.Account(1).Status.rfind("Quick Checked:", 0), 0u);
}

// A quick check of an unchanged mailbox asks for the id listing only: no message is
// read again, so its cost does not grow with the messages' size.
TEST_F(Scheduler, QuickCheckOfAnUnchangedMailboxSendsOneUidlAndNothingPerMessage) {
  Main.Settings.QuickCheck = true;
  TMemoryProtocol& box = AddAccount(2000);
  ASSERT_EQ(CheckAccount(Main, 1, true), 2000);
  box.Commands.clear();
  ASSERT_EQ(CheckAccount(Main, 1, true), 2000);
  // The first check read all 2000 messages, so the second needs only the id listing between
  // connect and quit.
  EXPECT_EQ(box.Commands, (std::vector<std::string>{"CONNECT", "UIDL", "QUIT"}));
  EXPECT_EQ(box.PerMessageCommands(), 0);
}
