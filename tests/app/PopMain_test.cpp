#include "state/PopMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "app/Lifecycle.h"
#include "platform/Folders.h"

using testsupport::TScopedEnv;

namespace {
using Calls = std::vector<std::string>;

TEST(Folders, DataFolderFromThePlainParameterProgramFilesBesideTheExecutable) {
  testsupport::TempDir exe, data;
  std::string named = data.Path().substr(0, data.Path().size() - 1);  // no trailing slash
  TFolders f = ResolveFolders({"/ACTION:CHECK", named}, exe.Path());
  EXPECT_EQ(f.DataFolder, named + "/");
  EXPECT_EQ(f.ProgramFolder, exe.Path());
  EXPECT_EQ(f.InstallFolder, exe.Path());

  // Without a plain parameter the data follow the writable executable's folder.
  EXPECT_EQ(ResolveFolders({"/MULTIPLE"}, exe.Path()).DataFolder, exe.Path());
}

TEST(Folders, ReadOnlyInstallUsesTheXdgFolders) {
  testsupport::TempDir home;
  TScopedEnv dataHome("XDG_DATA_HOME", home.Path() + "share");
  TScopedEnv configHome("XDG_CONFIG_HOME", home.Path() + "config");
  // A folder that cannot be written to (root may write anywhere, so use a missing one).
  TFolders f = ResolveFolders({}, home.Path() + "missing/bin");
  EXPECT_EQ(f.InstallFolder, home.Path() + "missing/bin/");
  EXPECT_EQ(f.ProgramFolder, home.Path() + "share/tarnwell/");
  EXPECT_EQ(f.DataFolder, home.Path() + "config/tarnwell/");
  EXPECT_TRUE(std::filesystem::is_directory(f.DataFolder));
  EXPECT_TRUE(std::filesystem::is_directory(f.ProgramFolder));
}

TEST(Folders, FileNamesOfTheFileTable) {
  testsupport::TempDir program;
  EXPECT_EQ(ViewedIdsFileName("/d/", 3), "/d/Account_3.ids");
  EXPECT_EQ(JunkListFileName("/p/", "Home"), "/p/Accounts/Home.dat");
  EXPECT_EQ(UpdateFileName(program.Path()), program.Path() + "Update.xml");
  std::filesystem::create_directory(JunkFolder(program.Path()));
  EXPECT_EQ(UpdateFileName(program.Path()), program.Path() + "Junk/Update.xml");
  EXPECT_EQ(LanguagesFolder("/i/"), "/i/languages/");
  EXPECT_EQ(PluginsFolder("/i/"), "/i/plugins/");
}

TEST(PopMain, SettingsRulesAndLogFollowTheDataFolder) {
  testsupport::TempDir data;
  TRecordingUI ui;
  TPopMain main(ui);
  main.Run.Params = {data.Path() + "sub"};
  main.SetupFolders();
  EXPECT_EQ(main.Paths.DataFolder, data.Path() + "sub/");
  EXPECT_TRUE(std::filesystem::is_directory(main.Paths.DataFolder));  // made, so saving works
  EXPECT_EQ(main.Paths.IniFileName, data.Path() + "sub/Tarnwell 1.0.ini");
  EXPECT_EQ(main.Paths.RulesFileName, data.Path() + "sub/Rules.ini");
  EXPECT_EQ(main.Paths.RulesLogFileName, data.Path() + "sub/Rules.log");
  EXPECT_EQ(main.Paths.CustomizeFileName, data.Path() + "sub/Tarnwell 1.0.customize");
  EXPECT_EQ(main.Paths.ProgramFolder, ExecutableFolder());
}

// The visible steps of start-up after the accounts: how the window comes up, then
// the command line's actions.
Calls StartUpTail(const Calls& calls) {
  auto it = std::find(calls.begin(), calls.end(), "EnableAccountFields 0");
  return Calls(it == calls.end() ? it : it + 1, calls.end());
}

TEST(PopMain, FormCreateShowsTheWindowThenRunsTheCommandLineActions) {
  testsupport::TempDir data;
  TRecordingUI ui;
  ui.RecordIdle = true;
  TPopMain main(ui);
  main.Run.Params = {data.Path(), "/ACTION:MENU", "/ACTION:SHOW"};
  FormCreate(main);
  EXPECT_EQ(ui.Calls.front(), "LoadToolbarLayout " + data.Path() + "Tarnwell 1.0.customize");
  EXPECT_EQ(StartUpTail(ui.Calls),
            (Calls{"Changed Accounts", "ApplyWindowState", "Changed RulesSaved", "StartTimer 1 120000",
                   "ShowMainWindow", "ProcessMessages", "PopupTrayMenu", "ShowMessagesPage"}));
  EXPECT_FALSE(main.Run.InTray);
  EXPECT_TRUE(main.Run.FirstRun);  // no account yet: the welcome dialog will show
}

TEST(PopMain, FormCreateMinimizedOrBehindAPassword) {
  struct TCase {
    bool Minimized, PasswordProtect;
    Calls Expected;
  };
  const TCase cases[] = {
      {true, false, {"HideMainWindow", "StartTimer 1 120000", "ProcessMessages"}},
      // The password is asked by ShowMainWindow, with the window still in the tray.
      {false, true, {"ShowMainWindow", "StartTimer 1 120000", "ProcessMessages"}},
      // Minimised with a password: asked only when the window is first shown.
      {true, true, {"HideMainWindow", "StartTimer 1 120000", "ProcessMessages"}},
  };
  for (const TCase& c : cases) {
    testsupport::TempDir data;
    TRecordingUI ui;
    ui.RecordIdle = true;
    TPopMain main(ui);
    main.Run.Params = {data.Path()};
    // FormCreate reads the options from the settings file.
    testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                           std::string("[Options]\nMinimized=") + (c.Minimized ? "1" : "0") +
                               "\nPasswordProtect=" + (c.PasswordProtect ? "1" : "0") + "\n");
    FormCreate(main);
    Calls expected{"Changed Accounts", "ApplyWindowState",
                   "Changed RulesSaved"};  // pages and layout filled; no rules to move
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    EXPECT_EQ(StartUpTail(ui.Calls), expected) << c.Minimized << c.PasswordProtect;
    EXPECT_TRUE(main.Run.InTray);
    EXPECT_FALSE(main.Run.ShowAtStart);
  }
}
}  // namespace
