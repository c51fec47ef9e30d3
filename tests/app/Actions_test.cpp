#include "app/Actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "RecordingUI.h"
#include "state/PopMain.h"

namespace {
using Calls = std::vector<std::string>;

TEST(Actions, CodeFromNameTable) {
  const std::pair<const char*, int> cases[] = {
      {"checkall", 3},     {"CHECK", 3},         {"Check", 3},
      {"show", 1},         {"MENU", 2},          {"RUNCLIENT", 4},
      {"CHECKSHOW", 5},    {"INFO", 6},          {"CHECKINFO", 7},
      {"WINDOW", 8},       {"AUTOCHECK", 9},     {"NEW", 10},
      {"SOUND", 11},       {"DELSPAM", 12},      {"MARKVIEWED", 13},
      {"AUTOCHECKON", 15}, {"AUTOCHECKOFF", 16}, {"SOUNDON", 17},
      {"SOUNDOFF", 18},    {"FOO", 0},           {"", 0},
      {"CHECK ", 0},       {"NOTHING", 0},       {"CHECK FIRST ACCOUNT", 0},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(ActionCodeFromName(name), code) << name;
}

TEST(Actions, NamesAndTextsOfTheActionLists) {
  for (int code = 1; code < ActionCodeCount; ++code) {
    if (!ActionName(code).empty()) {
      EXPECT_EQ(ActionCodeFromName(ActionName(code)), code);
    }
  }
  EXPECT_EQ(ActionName(14), "");
  EXPECT_EQ(ActionText(0), "Nothing");
  EXPECT_EQ(ActionText(1), "Review Spam && Junk E-Mail");
  EXPECT_EQ(ActionText(14), "Check First Account");
  EXPECT_EQ(ActionText(15), "");  // reached only by name
  EXPECT_EQ(ActionText(-1), "");
  EXPECT_EQ(ActionName(19), "");
}

struct TExecuteCase {
  int Code;
  bool Visible;
  Calls Expected;
};

TEST(Actions, ExecuteActionVisibleEffects) {
  const TExecuteCase cases[] = {
      {0, false, {}},
      {99, false, {}},
      {-3, false, {}},
      {acShow, false, {"ShowMessagesPage"}},
      {acMenu, true, {"PopupTrayMenu"}},
      {acWindow, false, {"ShowMessagesPage"}},
      {acWindow, true, {"HideMainWindow"}},
      {acAutoCheck, false, {"UpdateTrayIcon"}},
      {acAutoCheckOn, false, {"UpdateTrayIcon"}},
      {acSoundOn, false, {}},
      // No account: "Check First Account" has nothing to check.
      {acCheckFirst, false, {}},
  };
  for (const TExecuteCase& c : cases) {
    TRecordingUI ui;
    ui.Visible = c.Visible;
    TPopMain main(ui);
    ExecuteAction(main, c.Code);
    EXPECT_EQ(ui.Calls, c.Expected) << "code " << c.Code;
  }
}

TEST(Actions, ToggleAndSetCommandStates) {
  TRecordingUI ui;
  TPopMain main(ui);
  ASSERT_TRUE(main.Run.AutoCheckEnabled);
  ExecuteAction(main, acAutoCheck);
  EXPECT_FALSE(main.Run.AutoCheckEnabled);
  ExecuteAction(main, acAutoCheck);
  EXPECT_TRUE(main.Run.AutoCheckEnabled);
  ExecuteAction(main, acAutoCheckOff);
  ExecuteAction(main, acAutoCheckOff);
  EXPECT_FALSE(main.Run.AutoCheckEnabled);

  ASSERT_FALSE(main.Run.SoundSuspended);
  ExecuteAction(main, acSound);
  EXPECT_TRUE(main.Run.SoundSuspended);
  ExecuteAction(main, acSoundOn);
  EXPECT_FALSE(main.Run.SoundSuspended);
  ExecuteAction(main, acSoundOff);
  EXPECT_TRUE(main.Run.SoundSuspended);
}

TEST(Actions, CheckFirstAccountShowsItsMessagesOnlyWhenItsTabIsSelected) {
  for (int tab : {0, 1}) {
    TRecordingUI ui;
    ui.SelectedTab = tab;
    TPopMain main(ui);
    main.Accounts.Add();
    ExecuteAction(main, acCheckFirst);
    // The tab shows the check, the check itself may update it, then it is normal again.
    ASSERT_GE(ui.Calls.size(), 2u);
    EXPECT_EQ(ui.Calls.front(), "UpdateAccountTab 1 checking");
    Calls tail(ui.Calls.end() - (tab == 0 ? 2 : 1), ui.Calls.end());
    Calls expected{"UpdateAccountTab 1"};
    if (tab == 0) expected.push_back("ShowAccountMessages 1");
    EXPECT_EQ(tail, expected) << "tab " << tab;
  }
}

TEST(Actions, CommandLineActionsRunInOrderSkippingOtherSwitches) {
  TRecordingUI ui;
  ui.Visible = true;
  TPopMain main(ui);
  main.Run.Params = {"/ACTION:SHOW",   "/QUIT",       "/home/me/data",
                     "-action:window", "/ACTION:FOO", "/action:menu"};
  ExecuteCommandLineActions(main);
  EXPECT_EQ(ui.Calls, (Calls{"ShowMessagesPage", "HideMainWindow", "PopupTrayMenu"}));
}
// The tray's count and first account with mail are the core's: a run without a window
// (the recording interface has no tray) acts on them as the window would.
TEST(Actions, TrayCountsDriveTheActionsWithoutAWindow) {
  TRecordingUI ui;  // no window, no tray
  TPopMain main(ui);
  for (int n = 1; n <= 3; ++n) {
    TAccountItem& a = main.Accounts.Add();
    a.Name = "Account " + std::to_string(n);
    a.Enabled = false;  // the pass of the check actions has nothing to connect to
    a.Mail = std::make_shared<TMailItems>();
    a.ViewedIds = std::make_shared<TViewedIds>();
  }
  for (int n : {2, 3}) main.Account(n).Mail->Add().MsgNum = 1;
  main.Account(2).MailProgram = "/bin/true";  // its own client; no default client is set
  main.Settings.Program.clear();
  auto has = [&ui](const std::string& call) {
    return std::count(ui.Calls.begin(), ui.Calls.end(), call) > 0;
  };

  const TTrayCounts counts = main.TrayCounts();
  EXPECT_EQ(counts.TrayCount, 2);
  EXPECT_EQ(counts.FirstMailAccount, 2);

  ExecuteAction(main, acCheckShow);
  EXPECT_TRUE(has("ShowMessagesPage"));
  ui.Calls.clear();
  ExecuteAction(main, acCheckInfo);
  EXPECT_TRUE(has("ShowMailInfo 0"));
  ui.Calls.clear();
  // The mail client of the first account with mail starts; the window would hide.
  ExecuteAction(main, acRunClient);
  EXPECT_TRUE(ui.With("ShowMessageDlg").empty());
  EXPECT_TRUE(has("HideMainWindow"));

  // Automatic checking off: the tray announces nothing, so nothing is shown.
  main.SetAutoCheck(false);
  EXPECT_EQ(main.TrayCounts().TrayCount, 0);
  EXPECT_EQ(main.TrayCounts().FirstMailAccount, -1);
  ui.Calls.clear();
  ExecuteAction(main, acCheckShow);
  EXPECT_FALSE(has("ShowMessagesPage"));
}

}  // namespace
