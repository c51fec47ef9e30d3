// Files carried over from Windows: text that is not UTF-8 is read as Windows-1252 and
// written back as UTF-8, in the settings (options and accounts), the rules and the lists.
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "base/TextUtils.h"
#include "store/AccountStore.h"
#include "store/Lists.h"
#include "store/RuleStore.h"
#include "store/SettingsStore.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(WindowsText, LinesThatAreNotUtf8AreReadAsWindows1252) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"B\xFCro", "B\xC3\xBCro"},                            // ü
      {"B\xC3\xBCro", "B\xC3\xBCro"},                        // already UTF-8: unchanged
      {"\x80 5", "\xE2\x82\xAC 5"},                          // the euro sign of 0x80
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},  // typographic quotes
      {"\x81", "\xC2\x81"},                                  // undefined in 1252: a C1 control
      {"\xC3\x28", "\xC3\x83("},                             // a broken sequence: the line is 1252
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                      // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},      // a surrogate is not UTF-8
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},              // four-byte UTF-8 stays
      {"\xF0\x9F\x98", "\xC3\xB0\xC5\xB8\xCB\x9C"},          // cut short
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8OrWindows1252(c.In), c.Out) << c.In;
    EXPECT_TRUE(IsValidUtf8(Utf8OrWindows1252(c.In))) << c.In;
  }
}

TEST(WindowsText, SettingsAccountsRulesAndListsAreReadAndWrittenBackAsUtf8) {
  TStoreFixture f;
  const std::string buero = "B\xC3\xBCro";  // "Büro" in UTF-8
  WriteFile(f.Main.Paths.IniFileName,
            "[Options]\nNumAccounts=1\nProgram=/opt/Gr\xFC\xDF"
            "e/mail\n"
            "[Account1]\nName=B\xFCro\nServer=pop.example.org\nLogin=m\xFCller\n");
  WriteFile(f.Main.Paths.RulesFileName,
            "[Options]\nNumRules=1\n[Rule1]\nName=B\xFCro-Regel\nText=Gr\xFC\xDF"
            "e\n");
  WriteFile(AllowListFileName(f.Main.Paths), "j\xFCrgen@example.de\r\n*@b\xFCro.example\r\n");
  LoadOptions(f.Main, false);
  LoadStoredAccounts(f.Main);
  ASSERT_EQ(f.Main.Accounts.Count(), 1);
  LoadRules(f.Main);
  LoadLists(f.Main);
  EXPECT_EQ(f.Main.Settings.Program,
            "/opt/Gr\xC3\xBC\xC3\x9F"
            "e/mail");
  EXPECT_EQ(f.Main.Account(1).Name, buero);
  EXPECT_EQ(f.Main.Account(1).Login, "m\xC3\xBCller");
  ASSERT_EQ(f.Main.Rules.Count(), 1);
  EXPECT_EQ(f.Main.Rules.Items(0).Name, buero + "-Regel");
  EXPECT_EQ(f.Main.Rules.Items(0).Text,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_TRUE(f.Main.Lists.Allow.ContainsIgnoreCase("j\xC3\xBCrgen@example.de"));
  EXPECT_TRUE(f.Main.Lists.Allow.Match("anna@b\xC3\xBCro.example"));

  // Whatever is saved next goes out as UTF-8, and reads back the same.
  ASSERT_TRUE(SaveOptions(f.Main));
  ASSERT_TRUE(SaveAccount(f.Main, 1));
  ASSERT_TRUE(SaveRules(f.Main));
  f.Main.Lists.Allow.Add("neu@example.org");
  f.Main.Lists.Unsaved = true;
  ASSERT_TRUE(SaveLists(f.Main));
  for (const std::string& file :
       {f.Main.Paths.IniFileName, f.Main.Paths.RulesFileName, AllowListFileName(f.Main.Paths)}) {
    const std::string text = ReadFile(file);
    EXPECT_TRUE(IsValidUtf8(text)) << file;
  }
  EXPECT_NE(ReadFile(f.Main.Paths.IniFileName).find("Name=" + buero), std::string::npos);
  EXPECT_NE(ReadFile(AllowListFileName(f.Main.Paths)).find("j\xC3\xBCrgen@example.de"), std::string::npos);
}
