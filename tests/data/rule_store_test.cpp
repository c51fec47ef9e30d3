/*
 * Tests for the rule store: the area and comparison text conversions, loading rules from the
 * legacy settings file and moving them once into the separate rules file, round trips of the
 * current form, a failed save, importing from another file, and a large rule set that still loads
 * and matches through the filter. Each test builds its own TStoreFixture, writes the input files
 * by hand, calls LoadRules, SaveRules or ImportRules, and checks the rule collection, the written
 * file text and the UI notices the fixture records.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreFixture.h"
#include "base/IniFile.h"
#include "filter/FilterDecision.h"
#include "model/AddressList.h"
#include "model/CurrentMessage.h"
#include "model/MailItem.h"
#include "store/RuleStore.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
// Rules kept the old way, inside the settings file next to [Options] and [Account1]. Rule1 uses
// Yes/No and numeric flags with canonical area and comparison names, while Rule2 uses a lower-case
// "yes", an upper-case area and a lower-case comparison, so the test can check which spellings are
// matched.
const char kLegacy[] =
    "[Options]\nInterval=5\nNumRules=2\n"
    "[Rule1]\nName=Spam words\nEnabled=Yes\nNew=No\nAccount=1\nArea=Subject\nFunc=Contains\nText=viagra\n"
    "Delete=Yes\nIgnore=No\nImportant=No\nSpam=1\nProtect=1\nLog=0\n"
    "[Rule2]\nName=Boss\nEnabled=yes\nArea=FROM (ADDRESS)\nFunc=equals\nText=boss@x\nImportant=Yes\n"
    "[Account1]\nName=Home\n";
}

TEST(RuleStore, AreaAndComparisonTexts) {
  // Area names match case-insensitively, so "body" gives 7. A numeric string is not taken as an
  // index: "2" falls back to area 0, just as the unknown comparison "resembles" falls back to 0.
  EXPECT_EQ(RuleAreaFromText("FROM (ADDRESS)"), 6);
  EXPECT_EQ(RuleAreaFromText("2"), 0);
  EXPECT_EQ(RuleAreaFromText("body"), 7);
  EXPECT_EQ(RuleCompareText(4), "NOT Contains");
  EXPECT_EQ(RuleCompareFromText("not contains"), 4);
  EXPECT_EQ(RuleCompareFromText("resembles"), 0);
  // Every one of the eight areas turns into text and back into the same number.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RuleAreaFromText(RuleAreaText(i)), i);
}

TEST(RuleStore, LegacyRulesLoadAndMigrateOnce) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, kLegacy);
  LoadRules(f.Main);
  ASSERT_EQ(f.Main.Rules.Count(), 2);
  // Rules read from the legacy form are flagged as unsaved, so the program knows they still have
  // to be moved into the rules file.
  EXPECT_EQ(f.UI.Last("Changed Rules"), "Changed RulesUnsaved");
  const TRuleItem& r1 = f.Main.Rules.Items(0);
  EXPECT_EQ(r1.Name, "Spam words");
  EXPECT_TRUE(r1.Enabled);
  EXPECT_TRUE(r1.Delete);
  EXPECT_EQ(r1.Area, RuleArea::Subject);
  EXPECT_FALSE(r1.Spam);  // not read in the legacy form
  EXPECT_FALSE(r1.Protect);
  EXPECT_TRUE(r1.Log);
  const TRuleItem& r2 = f.Main.Rules.Items(1);
  EXPECT_FALSE(r2.Enabled);  // "yes" is not "Yes"
  EXPECT_TRUE(r2.Important);
  EXPECT_EQ(r2.Area, RuleArea::FromAddress);
  EXPECT_EQ(r2.Compare, RuleCompare::Equals);

  // Saving writes the rules file and removes NumRules and every [RuleN] section from the settings
  // file. Its other keys and sections stay, with a blank line now between sections, and booleans
  // are written as 1/0.
  ASSERT_TRUE(SaveRules(f.Main));
  EXPECT_NE(f.UI.Last("Changed Rules"), "Changed RulesUnsaved");
  EXPECT_EQ(f.Ini(), "[Options]\nInterval=5\n\n[Account1]\nName=Home\n");
  std::string rules = ReadFile(f.Main.Paths.RulesFileName);
  EXPECT_NE(
      rules.find("[Rule1]\nName=Spam words\nEnabled=1\nNew=0\nAccount=1\nArea=Subject\nFunc=Contains\n"
                 "Text=viagra\nWav=\nDelete=1\nIgnore=0\nEXE=\nImportant=0\nSpam=0\nProtect=0\nLog=1\n"),
      std::string::npos)
      << rules;

  // From now on the rules come from Rules.ini, and saving leaves the settings file alone.
  WriteFile(f.Main.Paths.IniFileName, "[Options]\nNumRules=9\n[Rule1]\nName=stale\n");
  // The rules file now exists, so the NumRules=9 and [Rule1] left in the settings file are ignored
  // and the two migrated rules come back.
  LoadRules(f.Main);
  ASSERT_EQ(f.Main.Rules.Count(), 2);
  EXPECT_EQ(f.Main.Rules.Items(1).Name, "Boss");
  EXPECT_NE(f.UI.Last("Changed Rules"), "Changed RulesUnsaved");
  ASSERT_TRUE(SaveRules(f.Main));
  // The settings file is left byte for byte as written, stale rule section included.
  EXPECT_EQ(f.Ini(), "[Options]\nNumRules=9\n[Rule1]\nName=stale\n");
}

TEST(RuleStore, CurrentFormRoundTrips) {
  TStoreFixture f;
  // The expected values live outside the collection: Rules.Clear() below frees its items.
  TRuleItem r;
  r.Name = "Alles";
  r.Enabled = r.NewOnly = r.Spam = r.Protect = true;
  r.Log = false;
  // An account of -1 is stored and read back unchanged.
  r.Account = -1;
  r.Area = RuleArea::Body;
  r.Compare = RuleCompare::NotContains;
  // The leading blank must survive the write and the read.
  r.Text = " leading blank";
  r.Wav = "/s.wav";
  r.EXE = "/bin/true";
  f.Main.Rules.Add() = r;
  // A section the store does not know is already in the rules file, and SaveRules keeps it.
  WriteFile(f.Main.Paths.RulesFileName, "[Custom]\nmine=1\n");
  ASSERT_TRUE(SaveRules(f.Main));
  EXPECT_NE(ReadFile(f.Main.Paths.RulesFileName).find("[Custom]\nmine=1\n"), std::string::npos);
  f.Main.Rules.Clear();
  LoadRules(f.Main);
  ASSERT_EQ(f.Main.Rules.Count(), 1);
  const TRuleItem& b = f.Main.Rules.Items(0);
  EXPECT_EQ(b.Name, r.Name);
  EXPECT_TRUE(b.Enabled && b.NewOnly && b.Spam && b.Protect);
  EXPECT_FALSE(b.Log || b.Delete || b.Ignore || b.Important);
  EXPECT_EQ(b.Account, -1);
  EXPECT_EQ(b.Area, RuleArea::Body);
  EXPECT_EQ(b.Compare, RuleCompare::NotContains);
  EXPECT_EQ(b.Text, " leading blank");
  EXPECT_EQ(b.Wav, r.Wav);
  EXPECT_EQ(b.EXE, r.EXE);
}

TEST(RuleStore, FailedSaveKeepsBothFiles) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, kLegacy);
  LoadRules(f.Main);
  TFailingLayer layer;
  layer.FailRename = true;
  TFileLayer::SetCurrent(&layer);
  EXPECT_FALSE(SaveRules(f.Main));
  TFileLayer::SetCurrent(nullptr);
  EXPECT_EQ(f.UI.Dialogs().size(), 1u);
  // The rename fails, so nothing is moved: the settings file keeps its rules and no rules file is
  // created. A later save can therefore retry the migration from the same state.
  EXPECT_EQ(f.Ini(), kLegacy);  // the legacy rules are still where they were
  EXPECT_FALSE(std::filesystem::exists(f.Main.Paths.RulesFileName));
}

TEST(RuleStore, ImportAppendsWithoutWriting) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.RulesFileName, "[Options]\nNumRules=2\n[Rule1]\nName=a\n[Rule2]\nName=b\n");
  LoadRules(f.Main);
  std::string import = f.Dir.File("other.ini");
  WriteFile(import,
            "[Options]\nNumRules=3\n[Rule1]\nName=c\nAccount=7\nEnabled=1\n[Rule2]\nName=d\nSpam=1\n[Rule3]"
            "\nName=e\n");
  // The count the import returns is the number of rules it appended, and they go after the two
  // loaded ones, at indexes 2 to 4.
  EXPECT_EQ(ImportRules(f.Main, import), 3);
  ASSERT_EQ(f.Main.Rules.Count(), 5);
  EXPECT_EQ(f.Main.Rules.Items(2).Name, "c");
  EXPECT_EQ(f.Main.Rules.Items(2).Account, 7);
  EXPECT_TRUE(f.Main.Rules.Items(2).Enabled);
  EXPECT_TRUE(f.Main.Rules.Items(3).Spam);
  // Rule "e" has only a Name, so Log holds its default, which is true.
  EXPECT_TRUE(f.Main.Rules.Items(4).Log);
  EXPECT_EQ(ReadFile(f.Main.Paths.RulesFileName),
            "[Options]\nNumRules=2\n[Rule1]\nName=a\n[Rule2]\nName=b\n");

  // A section the count promises but the file lacks makes no rule.
  WriteFile(import, "[Options]\nNumRules=3\n[Rule1]\nName=f\n[Rule3]\nName=g\nDelete=1\n");
  // NumRules=3, but [Rule2] is missing, so only Rule1 and Rule3 are appended: 5 + 2 = 7 rules.
  EXPECT_EQ(ImportRules(f.Main, import), 2);
  ASSERT_EQ(f.Main.Rules.Count(), 7);
  EXPECT_EQ(f.Main.Rules.Items(5).Name, "f");
  EXPECT_EQ(f.Main.Rules.Items(6).Name, "g");
  EXPECT_TRUE(f.Main.Rules.Items(6).Delete);

  // Without [Options] NumRules nothing is imported, even though [Rule1] exists. A missing file
  // also gives 0.
  WriteFile(import, "[Rule1]\nName=x\n");
  EXPECT_EQ(ImportRules(f.Main, import), 0);
  EXPECT_EQ(ImportRules(f.Main, f.Dir.File("missing.ini")), 0);
  EXPECT_EQ(f.Main.Rules.Count(), 7);
}

// Twenty thousand rules save, load and match: each one is found under its own section,
// and the filter picks out exactly the rule whose text is in the subject.
TEST(RuleStore, TwentyThousandRulesSaveLoadAndMatch) {
  constexpr int kRules = 20000;
  TStoreFixture f;
  for (int i = 0; i < kRules; ++i) {
    TRuleItem& r = f.Main.Rules.Add();
    r.Name = "rule " + std::to_string(i);
    r.Enabled = true;
    r.Area = RuleArea::Subject;
    r.Compare = RuleCompare::Contains;
    // The angle brackets keep one rule's text from being a substring of another's: without them
    // "word1" would match inside "word19999".
    r.Text = "<word" + std::to_string(i) + ">";
    // Odd rules mark spam, and the subject below hits rule 19999, which is odd.
    r.Spam = i % 2 == 1;
    r.Log = true;
  }
  ASSERT_TRUE(SaveRules(f.Main));
  f.Main.Rules.Clear();
  LoadRules(f.Main);
  ASSERT_EQ(f.Main.Rules.Count(), kRules);
  for (int i : {0, 1, 9999, kRules - 1}) {
    SCOPED_TRACE(i);
    const TRuleItem& r = f.Main.Rules.Items(i);
    EXPECT_EQ(r.Name, "rule " + std::to_string(i));
    EXPECT_EQ(r.Text, "<word" + std::to_string(i) + ">");
    EXPECT_EQ(r.Spam, i % 2 == 1);
  }
  TCurrentMessage message;
  message.LoadText("From: a@b.example\r\nSubject: about <word19999> and more\r\n\r\n", false);
  message.ParseHeader();
  TMailItem item;
  TAddressList allow, block;
  const std::string id = "no challenge";
  const TFilterDecision d = DecideFilter({message, item, 1, f.Main.Rules, allow, block, false, id});
  EXPECT_TRUE(d.Spam);  // rule 19999 alone matched, and it marks spam
  std::vector<TFilterStep> logs;
  // Every rule has Log set, so the number of Log steps equals the number of rules that matched.
  for (const TFilterStep& s : d.Steps)
    if (s.Kind == TFilterStep::TKind::Log) logs.push_back(s);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].RuleName, "rule 19999");
}
