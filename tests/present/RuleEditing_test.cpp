// The rules page's logic without widgets: adding, deleting and moving rules with the
// selection that follows, the choices' items, the editing side effects, the live
// preview of matching messages, and the customise layout file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailBuilders.h"
#include "TestPaths.h"
#include "present/RuleEditing.h"
#include "present/RulePreview.h"
#include "present/ToolbarLayout.h"

using namespace testsupport;

namespace {
// Translator that returns every text unchanged.
std::string Same(const std::string& s) { return s; }

// Rule names in list order, so whole lists can be compared at once.
std::vector<std::string> Names(const TPopMain& main) {
  std::vector<std::string> names;
  for (int i = 0; i < main.Rules.Count(); ++i) names.push_back(main.Rules.Items(i).Name);
  return names;
}

void AddRules(TPopMain& main, std::initializer_list<const char*> names) {
  for (const char* n : names) main.Rules.Add().Name = n;
}
}  // namespace

TEST(RuleEditing, AddRuleHasItsDefaultsAndTheNextNumber) {
  TTestUI ui;
  TPopMain main(ui);
  AddRules(main, {"a", "b"});
  main.Rules.Items(1).Wav = "x.wav";
  // The name is the translated word "Rule" plus the new count: with two rules already, the third
  // is "Regel 3" and sits at index 2.
  const int index =
      AddRule(main, [](const std::string& s) { return s == "Rule" ? std::string("Regel") : s; });
  ASSERT_EQ(index, 2);
  EXPECT_EQ(main.Rules.Count(), 3);
  TRuleItem expected;
  expected.Name = "Regel 3";
  expected.Enabled = true;
  expected.Log = true;
  // Only the name is taken from expected; the other defaults are checked one by one below, which
  // also shows that rule 1's Wav is not carried over.
  const TRuleItem& r = main.Rules.Items(2);
  EXPECT_EQ(r.Name, expected.Name);
  EXPECT_TRUE(r.Enabled && r.Log);
  EXPECT_FALSE(r.NewOnly || r.Delete || r.Ignore || r.Important || r.Spam || r.Protect);
  // Account 0 is item 0, the "All Accounts" choice.
  EXPECT_EQ(r.Account, 0);
  EXPECT_EQ(r.Area, RuleArea::Header);
  EXPECT_EQ(r.Compare, RuleCompare::Contains);
  EXPECT_TRUE(r.Text.empty() && r.Wav.empty() && r.EXE.empty());
}

TEST(RuleEditing, DeleteSelectsTheNextOrTheLastOrNothing) {
  struct TCase {
    std::vector<const char*> rules;
    int index;
    int selected;
    std::vector<std::string> left;
  };
  // Each case gives the rules, the index to delete, the selection returned and the names left.
  const TCase cases[] = {
      {{"a", "b", "c"}, 0, 0, {"b", "c"}},
      {{"a", "b", "c"}, 1, 1, {"a", "c"}},
      {{"a", "b", "c"}, 2, 1, {"a", "b"}},  // the last line: the new last line
      {{"a"}, 0, -1, {}},                   // the only line: nothing selected
      {{"a", "b"}, 5, -1, {"a", "b"}},      // out of range: nothing happens
  };
  for (const TCase& c : cases) {
    TTestUI ui;
    TPopMain main(ui);
    for (const char* n : c.rules) main.Rules.Add().Name = n;
    // Deleting a rule that has one after it keeps the same index selected. Deleting the last rule
    // selects the one before it. An emptied list or an out-of-range index gives -1.
    EXPECT_EQ(DeleteRuleAt(main, c.index), c.selected) << c.index;
    EXPECT_EQ(Names(main), c.left);
    EXPECT_EQ(main.Rules.Count(), static_cast<int>(c.left.size()));
  }
}

TEST(RuleEditing, MoveChangesTheOrderAndRefusesNoOps) {
  TTestUI ui;
  TPopMain main(ui);
  AddRules(main, {"a", "b", "c", "d"});
  // The moved rule ends up at the target index: a moves from 0 to 2, and b and c shift up one
  // place.
  EXPECT_TRUE(MoveRule(main, 0, 2));
  EXPECT_EQ(Names(main), (std::vector<std::string>{"b", "c", "a", "d"}));
  // Moving up works the same way: d goes from 3 to 0, and the others shift down.
  EXPECT_TRUE(MoveRule(main, 3, 0));
  EXPECT_EQ(Names(main), (std::vector<std::string>{"d", "b", "c", "a"}));
  EXPECT_FALSE(MoveRule(main, 1, 1));  // dropped on itself
  // Index 4 is one past the end, which is where the last rule already is, so this is a no-op.
  EXPECT_FALSE(MoveRule(main, 3, 4));  // below the last line when it is the last line
  EXPECT_FALSE(MoveRule(main, -1, 0));
  EXPECT_EQ(Names(main), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST(RuleEditing, ChoicesShowNothingForBodyAndForAGoneAccount) {
  EXPECT_EQ(RuleAreaItem(RuleArea::Header), 0);
  EXPECT_EQ(RuleAreaItem(RuleArea::FromAddress), 6);
  // Body has no item in the choice, so -1 leaves the box blank.
  EXPECT_EQ(RuleAreaItem(RuleArea::Body), -1);
  // The second argument is the number of accounts. Items from 0 up to that number are valid;
  // anything else, such as a deleted account, gives -1.
  EXPECT_EQ(RuleAccountItem(0, 2), 0);
  EXPECT_EQ(RuleAccountItem(2, 2), 2);
  EXPECT_EQ(RuleAccountItem(-1, 2), -1);
  EXPECT_EQ(RuleAccountItem(3, 2), -1);

  TTestUI ui;
  TPopMain main(ui);
  AddAccount(main, "Home");
  AddAccount(main, "Work");
  // Item 0 goes through the translator, and the account names follow in account order.
  EXPECT_EQ(RuleAccountChoice(main, Same), (std::vector<std::string>{"All Accounts", "Home", "Work"}));
}

TEST(RuleEditing, EmptyComparisonLosesTheTextAndUncheckingDropsSoundAndProgram) {
  TRuleItem r;
  r.Text = "offer";
  SetRuleCompare(r, static_cast<int>(RuleCompare::Equals));
  EXPECT_EQ(r.Text, "offer");
  // Choosing Empty drops the text, since there is nothing left to compare against.
  SetRuleCompare(r, static_cast<int>(RuleCompare::Empty));
  EXPECT_EQ(r.Compare, RuleCompare::Empty);
  EXPECT_EQ(r.Text, "");
  SetRuleCompare(r, static_cast<int>(RuleCompare::Contains));
  EXPECT_EQ(r.Text, "");  // choosing "Contains" again does not bring it back
  // 9 is past the last item, so the comparison stays as it was.
  SetRuleCompare(r, 9);   // no such item: nothing changes
  EXPECT_EQ(r.Compare, RuleCompare::Contains);

  r.Wav = "ding.wav";
  r.EXE = "/usr/bin/true";
  // Unchecking the sound clears the wav file name.
  SetRuleSoundChecked(r, false);
  SetRuleProgramChecked(r, true);
  EXPECT_EQ(r.Wav, "");
  EXPECT_EQ(r.EXE, "");
}

// ---- the live preview ----

class RulePreviewTest : public ::testing::Test {
 protected:
  TTestUI UI;
  TPopMain Main{UI};
  void SetUp() override {
    TAccountItem& home = AddAccount(Main, "Home");
    // Home has Anna's new message, the Offers message and an allowed sender's message; Work has
    // one new message from Boss.
    AddMessage(home,
               {.Num = 1, .From = "Anna Berg", .Subject = "Dinner", .New = true, .Address = "anna@x.org"});
    AddMessage(home,
               {.Num = 2, .From = "Offers", .Subject = "Cheap WATCHES", .Address = "deals@spam.example"});
    AddMessage(home, {.Num = 3, .From = "Friend", .Subject = "cheap watches?", .Allowed = true});
    TAccountItem& work = AddAccount(Main, "Work");
    AddMessage(work, {.Num = 1,
                      .From = "Boss",
                      .Subject = "Cheap watches for the team",
                      .New = true,
                      .Address = "boss@work.example"});
  }
  // Each preview row is turned into the account name and message number, such as "Home/2".
  std::vector<std::string> Matched(const TRuleItem& rule) {
    std::vector<std::string> out;
    for (const TRulePreviewRow& row : PreviewRule(Main, rule).Rows)
      out.push_back(row.AccountName + "/" + std::to_string(row.MsgNum));
    return out;
  }
};

TEST_F(RulePreviewTest, ListsTheMessagesTheRuleMatchesOnItsAccounts) {
  TRuleItem r;  // disabled: previewed all the same
  r.Area = RuleArea::Subject;
  r.Compare = RuleCompare::Contains;
  r.Text = "cheap watches";
  // All accounts; the allowed sender's message is not listed, so not previewed.
  EXPECT_EQ(Matched(r), (std::vector<std::string>{"Home/2", "Work/1"}));
  // Accounts are numbered from 1 in list order, and 0 means all, so 2 selects Work alone.
  r.Account = 2;
  EXPECT_EQ(Matched(r), (std::vector<std::string>{"Work/1"}));
  r.Account = 1;
  // Home's matching message is not new, so NewOnly leaves no match.
  r.NewOnly = true;
  EXPECT_TRUE(Matched(r).empty());
  r.Account = -1;  // its account was deleted: it applies to nothing
  r.NewOnly = false;
  EXPECT_TRUE(Matched(r).empty());
}

TEST_F(RulePreviewTest, AreasAndComparisonsAsTheFilterTestsThem) {
  struct TCase {
    RuleArea area;
    RuleCompare compare;
    const char* text;
    std::vector<std::string> matched;
  };
  // Comparisons ignore case (DEALS, berg). From holds the name with the address in angle brackets,
  // so the wildcard finds Boss. The header contains the sender's address. CC is empty on every
  // listed message, so Empty matches all three.
  const TCase cases[] = {
      {RuleArea::FromAddress, RuleCompare::Equals, "DEALS@spam.example", {"Home/2"}},
      {RuleArea::FromName, RuleCompare::Contains, "berg", {"Home/1"}},
      {RuleArea::From, RuleCompare::Wildcard, "*<boss@*", {"Work/1"}},
      {RuleArea::Header, RuleCompare::Contains, "spam.example", {"Home/2"}},
      {RuleArea::Subject, RuleCompare::NotContains, "cheap", {"Home/1"}},
      {RuleArea::CC, RuleCompare::Empty, "", {"Home/1", "Home/2", "Work/1"}},
  };
  for (const TCase& c : cases) {
    TRuleItem r;
    r.Area = c.area;
    r.Compare = c.compare;
    r.Text = c.text;
    EXPECT_EQ(Matched(r), c.matched) << c.text;
  }
}

TEST_F(RulePreviewTest, BodyRulesCannotBePreviewed) {
  TRuleItem r;
  r.Area = RuleArea::Body;
  r.Compare = RuleCompare::Empty;
  // The preview has no message bodies, so it sets BodyUnknown and lists no rows instead of
  // guessing.
  const TRulePreview preview = PreviewRule(Main, r);
  EXPECT_TRUE(preview.BodyUnknown);
  EXPECT_TRUE(preview.Rows.empty());
}

// ---- the customise file ----

TEST(ToolbarLayoutFile, RoundTripKeepsAHiddenCommandBroughtToTheToolBar) {
  testsupport::TempDir dir;
  const std::string file = dir.File("Tarnwell 1.0.customize");
  TToolbarLayout layout;
  // Without a file, the read reports false and leaves the default layout.
  EXPECT_FALSE(ReadToolbarLayout(file, layout));  // no file: the first layout
  EXPECT_EQ(layout, DefaultToolbarLayout());

  layout.ToolBar = {"actNewMail", "actPreview", "|", "actSpam"};
  layout.SpamMenu = {"actMarkSpam", "actDeleteSpam"};
  layout.ListMenu = {"actPreview", "mnuSpam", "|", "mnuLists"};
  layout.ShowCaptions = false;
  // Every part is changed, captions included, so equality after reading covers the whole layout.
  ASSERT_TRUE(WriteToolbarLayout(file, layout));
  TToolbarLayout read;
  EXPECT_TRUE(ReadToolbarLayout(file, read));
  EXPECT_EQ(read, layout);
}

TEST(ToolbarLayoutFile, ADamagedFileGivesTheFirstLayout) {
  testsupport::TempDir dir;
  const std::string file = dir.File("Tarnwell 1.0.customize");
  const std::string good =
      "[MailToolBar]\nItems=actPreview\n[SpamDropDown]\nItems=\n[mnuMail]\nItems=actDelete\n";
  // The cases are an unknown command, a duplicate, a missing bar, a trailing empty item, binary
  // garbage and an empty file; each must be rejected.
  const char* damaged[] = {
      "[MailToolBar]\nItems=actPreview,actFormatDisk\n[SpamDropDown]\nItems=\n[mnuMail]\nItems=\n",
      "[MailToolBar]\nItems=actPreview,actPreview\n[SpamDropDown]\nItems=\n[mnuMail]\nItems=\n",
      "[MailToolBar]\nItems=actPreview\n[mnuMail]\nItems=actDelete\n",  // a bar missing
      "[MailToolBar]\nItems=actPreview,\n[SpamDropDown]\nItems=\n[mnuMail]\nItems=\n",
      "\x01\x02garbage\xff\n[[[\n=",
      "",
  };
  for (const char* text : damaged) {
    testsupport::WriteFile(file, text);
    TToolbarLayout layout;
    // Cleared first so that equality with the default shows the failed read reset the layout,
    // rather than the layout keeping its starting value.
    layout.ToolBar.clear();
    EXPECT_FALSE(ReadToolbarLayout(file, layout)) << text;
    EXPECT_EQ(layout, DefaultToolbarLayout()) << text;
  }
  // An empty Items= line for a bar is valid, unlike the trailing comma above.
  testsupport::WriteFile(file, good);
  TToolbarLayout layout;
  EXPECT_TRUE(ReadToolbarLayout(file, layout));
  EXPECT_EQ(layout.ToolBar, std::vector<std::string>{"actPreview"});
}

TEST(ToolbarLayoutFile, AnEmptiedSpamDropDownGetsItsFourEntriesAgain) {
  TToolbarLayout layout = DefaultToolbarLayout();
  layout.SpamMenu = {};
  // An emptied drop-down gets its four default entries back.
  EXPECT_EQ(SpamMenuEntries(layout),
            (std::vector<std::string>{"actDeleteSpam", "|", "actMarkSpam", "actUnmarkSpam"}));
  layout.SpamMenu = {"|"};
  // A list of separators alone also counts as empty.
  EXPECT_EQ(SpamMenuEntries(layout).size(), 4u);
  layout.SpamMenu = {"actUnmarkSpam"};
  // Any real entry keeps the list exactly as given.
  EXPECT_EQ(SpamMenuEntries(layout), std::vector<std::string>{"actUnmarkSpam"});
}
