/*
 * Tests for the settings store: defaults on an empty data folder, capping the account count at the
 * account sections present, the default sound, round trips of [Options] next to foreign sections,
 * hand-edited files, the language list, window geometry and columns, a failed save, and finding
 * the mail client from a desktop entry. Most tests write the settings file through TStoreFixture,
 * call LoadOptions, SaveOptions, LoadWindowState or SaveWindowState, and compare the settings
 * fields or the exact file text. The last tests call DesktopExecCommand, DefaultMailClient and
 * ReadOptions directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreFixture.h"
#include "base/IniFile.h"
#include "model/Settings.h"
#include "store/SettingsStore.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(SettingsStore, EmptyDataFolderGivesDefaultsAndFirstRun) {
  TStoreFixture f;
  // Interval is set to a non-default value first, so the check below proves that loading with no
  // file still overwrites it with the default of 2.
  f.Main.Settings.Interval = 99;
  LoadOptions(f.Main);
  const TSettings& s = f.Main.Settings;
  EXPECT_EQ(s.Interval, 2);
  EXPECT_TRUE(s.SafeDelete);
  EXPECT_TRUE(s.CloseMinimize);
  EXPECT_TRUE(s.MinimizeTray);
  EXPECT_EQ(s.CheckingIcon, 3);
  // The quiet period runs from 20:00 (72000 s) to 08:00 (28800 s).
  EXPECT_EQ(s.DontCheckStart, 20 * 3600);
  EXPECT_EQ(s.DontCheckEnd, 8 * 3600);
  EXPECT_EQ(s.Sound, "");
  EXPECT_EQ(f.Main.Accounts.Count(), 0);
  EXPECT_TRUE(f.Main.Run.FirstRun);
  // Loading sends exactly one options-loaded notice.
  EXPECT_EQ(f.UI.With("Changed OptionsLoaded").size(), 1u);
}

// The account count is capped at the account sections present, so a damaged or hostile
// count cannot make loading run for ever.
TEST(SettingsStore, AccountCountIsCappedAtTheSectionsPresent) {
  // Each case pairs a file with the number of accounts it should load. A section must exist for
  // each number counted: the maximum int count stops at the two sections present, the section
  // order does not matter, a count above the sections present stops at the last one found, and a
  // zero or negative count loads none. Names with a leading zero, zero, a minus sign or no number
  // are not counted, and a duplicate [Account1] counts once.
  const struct {
    const char* text;
    int accounts;
  } cases[] = {
      {"[Options]\nNumAccounts=2147483647\n[Account1]\nName=a\n[Account2]\nName=b\n", 2},
      {"[Options]\nNumAccounts=2\n[Account2]\n[Account1]\n", 2},
      {"[Options]\nNumAccounts=3\n[Account1]\nName=a\n", 1},
      {"[Options]\nNumAccounts=1\n[Account1]\n[Account2]\n", 1},
      {"[Options]\nNumAccounts=2\n[account1]\n[Account01]\n[Account0]\n[Account-1]\n[Accounts]\n", 1},
      {"[Options]\nNumAccounts=2\n[Account1]\n[Account1]\n", 1},
      {"[Options]\nNumAccounts=5\n", 0},
      {"[Options]\nNumAccounts=-5\n[Account1]\n", 0},
  };
  for (const auto& c : cases) {
    TStoreFixture f;
    WriteFile(f.Main.Paths.IniFileName, c.text);
    LoadOptions(f.Main);
    EXPECT_EQ(f.Main.Accounts.Count(), c.accounts) << c.text;
    // FirstRun is set exactly when no account was loaded.
    EXPECT_EQ(f.Main.Run.FirstRun, c.accounts == 0) << c.text;
  }
}

TEST(SettingsStore, DefaultSoundIsTheProgramFoldersWave) {
  TStoreFixture f;
  // The file holds only four bytes, and that is enough for it to be taken as the default sound in
  // the program folder.
  WriteFile(f.Dir.File("Tarnwell 1.0_newmail_lo.wav"), "RIFF");
  LoadOptions(f.Main);
  EXPECT_EQ(f.Main.Settings.Sound, f.Dir.File("Tarnwell 1.0_newmail_lo.wav"));
}

TEST(SettingsStore, OptionsRoundTripAndKeepForeignSections) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, "[Preview]\nLeft=5\n[Account1]\nName=Home\n[Options]\nNumAccounts=1\n");
  TSettings& s = f.Main.Settings;
  s.Interval = 0;
  s.Program = "thunderbird -compose";
  s.Sound = "/tmp/ding.wav";
  s.SafeDelete = false;
  s.DontCheckStart = 22 * 3600 + 30 * 60;
  // The password includes non-ASCII letters, and the check below asserts that its text never
  // appears in the written file.
  s.Password = "sekrit äö";
  s.SharedListHost = "https://lists.example";
  s.ShiftMiddle = 7;
  s.HotKey2 = 0x6000 | 0x41;
  s.Languages = {"English", "Deutsch", "Français"};
  s.ActiveLanguage = 2;
  ASSERT_TRUE(SaveOptions(f.Main));
  std::string text = f.Ini();
  EXPECT_EQ(text.find("sekrit"), std::string::npos);
  EXPECT_NE(text.find("[Preview]\nLeft=5\n"), std::string::npos);
  // [Options] keys come in their fixed order, after what the file already held.
  EXPECT_LT(text.find("NumAccounts=1\nInterval=0\nTimerAccount=0\nProgram="), text.find("SharedListHost="));
  // 22*3600 + 30*60 = 81000 seconds is written as the clock time 22:30:00.
  EXPECT_NE(text.find("DontCheckStart=22:30:00\n"), std::string::npos);

  TSettings saved = s;
  // Resetting to defaults before the reload makes each check below prove the value came from the
  // file.
  s = TSettings();
  LoadOptions(f.Main);
  EXPECT_EQ(s.Interval, 0);
  EXPECT_EQ(s.Program, saved.Program);
  EXPECT_EQ(s.Sound, saved.Sound);
  EXPECT_FALSE(s.SafeDelete);
  EXPECT_EQ(s.DontCheckStart, saved.DontCheckStart);
  EXPECT_EQ(s.Password, saved.Password);
  EXPECT_EQ(s.SharedListHost, saved.SharedListHost);
  EXPECT_EQ(s.ShiftMiddle, 7);
  EXPECT_EQ(s.HotKey2, saved.HotKey2);
  EXPECT_EQ(s.Languages, saved.Languages);
  EXPECT_EQ(s.ActiveLanguage, 2);
  EXPECT_EQ(f.Main.Accounts.Count(), 1);
  EXPECT_FALSE(f.Main.Run.FirstRun);
}

TEST(SettingsStore, HandEditedFileLoadsToTheSameOptions) {
  TStoreFixture f;
  f.Main.Settings.Interval = 15;
  f.Main.Settings.HotKey1 = 0x8041;
  f.Main.Settings.GetBody = true;
  ASSERT_TRUE(SaveOptions(f.Main));
  TSettings expected = f.Main.Settings;
  // Other letter case, hexadecimal numbers, [Options] moved to the end.
  WriteFile(f.Main.Paths.IniFileName,
            "[hotkeys]\nhotkey1=$8041\n\n[MOUSEBUTTONS]\nleft=0x1\n\n"
            "[options]\nINTERVAL=0xF\ngetbody=-1\nSafeDelete=abc\n");
  f.Main.Settings = TSettings();
  LoadOptions(f.Main);
  EXPECT_EQ(f.Main.Settings.Interval, expected.Interval);
  EXPECT_EQ(f.Main.Settings.HotKey1, expected.HotKey1);
  EXPECT_EQ(f.Main.Settings.Left, 1);
  EXPECT_TRUE(f.Main.Settings.GetBody);
  EXPECT_TRUE(f.Main.Settings.SafeDelete);  // unreadable: its default
}

TEST(SettingsStore, ActiveLanguageBeyondTheListFallsBackToEnglish) {
  TStoreFixture f;
  // English is always entry 0, so one stored language makes a list of two. Active=5 lies past that
  // list, so the active index falls back to 0.
  WriteFile(f.Main.Paths.IniFileName, "[Languages]\nCount=1\nLanguage1=Deutsch\nActive=5\n");
  LoadOptions(f.Main);
  EXPECT_EQ(f.Main.Settings.Languages, (std::vector<std::string>{"English", "Deutsch"}));
  EXPECT_EQ(f.Main.Settings.ActiveLanguage, 0);
}

TEST(SettingsStore, WindowStateIsClampedAndWrittenInOneRewrite) {
  struct {
    const char* text;
    int left, top;
  } cases[] = {
      {"", 1280 - 700, 1000 - 554},                                   // missing: bottom-right corner
      {"[Position]\nLeft=-50\nTop=-1\n", 0, 0},                       // negative
      {"[Position]\nLeft=3000\nTop=2000\n", 1280 - 700, 1000 - 554},  // from a larger screen
      {"[Position]\nLeft=100\nTop=90\n", 100, 90},
  };
  for (auto& c : cases) {
    TStoreFixture f;
    WriteFile(f.Main.Paths.IniFileName, c.text);
    LoadWindowState(f.Main);
    EXPECT_EQ(f.Main.Settings.WindowLeft, c.left) << c.text;
    EXPECT_EQ(f.Main.Settings.WindowTop, c.top) << c.text;
  }
  TStoreFixture f;
  // Keys present are read as stored, including Column3=0, and missing ones take defaults such as
  // Column1=80. SortColumn goes to the run state, and [Info] feeds the info columns.
  WriteFile(f.Main.Paths.IniFileName, "[Position]\nColumn3=0\nSortColumn=2\n[Info]\nColumn2=99\n");
  LoadWindowState(f.Main);
  EXPECT_EQ(f.Main.Settings.Column3, 0);
  EXPECT_EQ(f.Main.Settings.Column1, 80);
  EXPECT_EQ(f.Main.Run.SortColumn, 2);
  EXPECT_EQ(f.Main.Settings.InfoColumn2, 99);
  f.Main.Run.SortDirection = -1;
  ASSERT_TRUE(SaveWindowState(f.Main));
  // The rewrite keeps the existing keys first and in place, then appends the missing ones in a
  // fixed order, with a blank line between sections.
  EXPECT_EQ(
      f.Ini(),
      "[Position]\nColumn3=0\nSortColumn=2\nLeft=580\nTop=446\nWidth=700\nHeight=554\nSortDirection=-1\n"
      "Column1=80\nColumn2=25\nColumn4=100\nColumn5=50\nOptionTree=145\nRuleList=100\n\n"
      "[Info]\nColumn2=99\nTab=0\nColumn1=70\nColumn3=120\nColumn4=50\n");
}

TEST(SettingsStore, FailedWindowStateSaveShowsErrorAndKeepsFile) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, "[Options]\nInterval=5\n");
  TFailingLayer layer;
  layer.FailRename = true;
  TFileLayer::SetCurrent(&layer);
  EXPECT_FALSE(SaveWindowState(f.Main));
  TFileLayer::SetCurrent(nullptr);
  ASSERT_EQ(f.UI.Dialogs().size(), 1u);
  // The dialog carries the error text of the failed rename, and the settings file stays as it was.
  EXPECT_NE(f.UI.Dialogs()[0].find("Input/output error"), std::string::npos);
  EXPECT_EQ(f.Ini(), "[Options]\nInterval=5\n");
}

TEST(SettingsStore, DesktopExecLineLosesFieldCodes) {
  struct {
    const char* text;
    const char* command;
  } cases[] = {
      {"[Desktop Entry]\nName=Mail\nExec=thunderbird -compose %u\n", "thunderbird -compose"},
      {"[Desktop Entry]\nExec=evolution %U --x %% %i %c\r\n", "evolution --x %"},
      {"[Desktop Action New]\nExec=other\n[Desktop Entry]\nExec = kmail %u\n", "kmail"},
      {"[Desktop Entry]\nName=NoExec\n", ""},
  };
  for (auto& c : cases) EXPECT_EQ(DesktopExecCommand(c.text), c.command) << c.text;
}

TEST(SettingsStore, DefaultMailClientFollowsTheMailtoHandler) {
  testsupport::TempDir dir;
  std::string apps = dir.Path() + "applications/";
  std::string bin = dir.Path() + "bin/";
  std::filesystem::create_directories(apps);
  std::filesystem::create_directories(bin);
  WriteFile(apps + "test-mailer.desktop", "[Desktop Entry]\nExec=testmailer --compose %u\n");
  // A stand-in for xdg-mime that names the handler.
  WriteFile(bin + "xdg-mime", "#!/bin/sh\necho test-mailer.desktop\n");
  std::filesystem::permissions(bin + "xdg-mime", std::filesystem::perms::owner_all);
  // The old values are kept so the environment can be restored before any check runs.
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const char* oldHome = getenv("XDG_DATA_HOME");
  std::string savedHome = oldHome ? oldHome : "";
  setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  std::string command = DefaultMailClient();
  // Options read without the mail client leave a missing "Program" empty and never
  // ask the desktop (the stand-in leaves a mark when it runs); a stored one is kept.
  WriteFile(bin + "xdg-mime", "#!/bin/sh\ntouch \"" + dir.Path() + "asked\"\necho test-mailer.desktop\n");
  TIniFile ini;
  TSettings headless;
  ReadOptions(ini, headless, dir.Path(), false);
  const bool askedHeadless = std::filesystem::exists(dir.Path() + "asked");
  ini.SetText("[Options]\nProgram=own-mailer\n");
  TSettings stored;
  ReadOptions(ini, stored, dir.Path(), false);
  TSettings desktop;
  ini.SetText("");
  // Left at its default, the last argument lets an empty "Program" be filled from the desktop. The
  // "asked" file checked below shows the script ran for this call only.
  ReadOptions(ini, desktop, dir.Path());
  // The environment is restored before the checks, so a failing expectation cannot leave PATH or
  // XDG_DATA_HOME changed for later tests.
  setenv("PATH", oldPath.c_str(), 1);
  if (oldHome)
    setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(command, "testmailer --compose");
  EXPECT_EQ(headless.Program, "");
  EXPECT_FALSE(askedHeadless);
  EXPECT_EQ(stored.Program, "own-mailer");
  EXPECT_EQ(desktop.Program, "testmailer --compose");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "asked"));
}
