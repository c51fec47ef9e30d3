// The commands of the message list that need no server: the rule-making
// commands, spam selection for deletion, the busy refusals, junk rows deleted
// with their archive files, and the list commands writing their files.
#include <gtest/gtest.h>

#include <fstream>

#include "MailBuilders.h"
#include "TestPaths.h"
#include "commands/AllowBlockCommands.h"
#include "commands/DeleteCommand.h"
#include "commands/SpamCommands.h"
#include "filter/JunkArchive.h"
#include "present/MessageRows.h"
#include "store/FilterPaths.h"

using namespace testsupport;

// Each test gets a fresh UI, main state and temporary folder. ui is declared before main, so it
// already exists when main is constructed with it.
class CommandsTest : public ::testing::Test {
 protected:
  TTestUI ui;
  TPopMain main{ui};
  testsupport::TempDir dir;
  // Set in SetUp to the first account added to main; the tests change its messages and junk
  // entries through it.
  TAccountItem* home = nullptr;

  void SetUp() override {
    // Every path points into the temporary folder, so the rule, list and junk files the commands
    // write land there and vanish with it.
    main.Paths.DataFolder = main.Paths.ProgramFolder = dir.Path();
    main.Paths.IniFileName = dir.File("Tarnwell 1.0.ini");
    main.Paths.RulesFileName = dir.File("Rules.ini");
    home = &AddAccount(main, "Home");
    // Messages 1 and 2 share an address differing only in case, which the rule and list commands
    // must collapse into one entry.
    AddMessage(*home, {.Num = 1, .From = "Ann", .Subject = "a", .Address = "ann@x.org"});
    AddMessage(*home, {.Num = 2, .From = "Ann again", .Subject = "b", .Address = "ANN@x.org"});
    AddMessage(*home, {.Num = 3, .From = "Bob", .Subject = "c", .Address = "bob@y.org"});
  }
  std::vector<TMessageRow> Rows() { return BuildAccountRows(*home, false, "KB"); }
  // The keys of all rows of the list, as the page hands them to the commands.
  std::vector<TItemKey> Keys() {
    std::vector<TItemKey> out;
    for (const TMessageRow& r : Rows()) out.push_back(r.Key);
    return out;
  }
  // Keys of the list's message rows whose number is in numbers.
  std::vector<TItemKey> MessageRows(std::initializer_list<int> numbers) {
    std::vector<TItemKey> out;
    for (const TMessageRow& r : Rows())
      for (int n : numbers)
        if (!r.IsJunk() && r.Number == n) out.push_back(r.Key);
    return out;
  }
  std::string WriteJunkFile(const std::string& name, const std::string& text) {
    // The junk folder is created first so the ofstream below can open its file. The stream is a
    // temporary, flushed and closed when the statement ends.
    EnsureJunkFolder(main);
    const std::string path = JunkFolder(main.Paths) + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(CommandsTest, SenderRulesOnePerAddressIgnoringCase) {
  // With four rules already there, the new rules are named 5 and 6, one above their index.
  for (int i = 0; i < 4; ++i) main.Rules.Add().Name = "Rule";
  ui.DialogAnswers = {mrYes};
  ASSERT_TRUE(AddSenderRules(main, 1, MessageRows({1, 2, 3}), false));
  ASSERT_EQ(main.Rules.Count(), 6);
  const TRuleItem& r = main.Rules.Items(4);
  EXPECT_EQ(r.Name, "DelRule 5");
  EXPECT_EQ(main.Rules.Items(5).Name, "DelRule 6");
  EXPECT_EQ(r.Text, "ann@x.org");
  EXPECT_EQ(main.Rules.Items(5).Text, "bob@y.org");
  EXPECT_TRUE(r.Enabled && r.Delete && r.Log && !r.Ignore && !r.Spam && !r.NewOnly);
  EXPECT_EQ(r.Area, RuleArea::FromAddress);
  EXPECT_EQ(r.Compare, RuleCompare::Equals);
  EXPECT_EQ(r.Account, 0);
  EXPECT_EQ(ui.Dialogs().back(),
            "This will create a rule to delete all future e-mails from\r\nann@x.org\r\nbob@y.org\r\n\r\nAre "
            "you sure?");
  // Items 0 and 2 hold messages 1 and 3, and both end up marked as spam.
  EXPECT_TRUE(home->Mail->Items(0).Spam && home->Mail->Items(2).Spam);
  std::ifstream rules(dir.File("Rules.ini"));
  // The rule file exists once the command returns, so the rules are saved at once.
  EXPECT_TRUE(rules.good());

  ui.DialogAnswers = {mrYes};
  // true makes a spam rule, which takes the next number, 7, after the six rules above.
  ASSERT_TRUE(AddSenderRules(main, 1, MessageRows({3}), true));
  const TRuleItem& spamRule = main.Rules.Items(6);
  EXPECT_EQ(spamRule.Name, "SpamRule 7");
  EXPECT_TRUE(spamRule.Spam && spamRule.Ignore && !spamRule.Delete);

  ui.DialogAnswers = {mrNo};
  // Answering No adds nothing and returns false; an empty selection is refused with a message
  // instead.
  EXPECT_FALSE(AddSenderRules(main, 1, MessageRows({1}), false));
  EXPECT_EQ(main.Rules.Count(), 7);
  EXPECT_FALSE(AddSenderRules(main, 1, {}, false));
  EXPECT_EQ(ui.Dialogs().back(), "No message selected.");
}

TEST_F(CommandsTest, SelectionStartingWithAJunkRowChangesNothing) {
  AddJunk(*home, "junk@z.org", "j", 1, "j.txt");
  // AddJunk puts the new entry ahead of the messages in the rows.
  const std::vector<TItemKey> rows = Keys();  // junk row first
  ASSERT_TRUE(rows.front().Junk);
  // When the selection begins with a junk row, both commands return false and no message is
  // marked.
  EXPECT_FALSE(MarkRowsSpam(main, 1, rows, true));
  EXPECT_FALSE(AddSenderRules(main, 1, rows, false));
  EXPECT_FALSE(home->Mail->Items(0).Spam);
}

TEST_F(CommandsTest, SpamNumbersSkipImportantAndAllowedButNotProtected) {
  for (int i = 0; i < 3; ++i) home->Mail->Items(i).Spam = true;
  home->Mail->Items(0).Important = true;
  home->Mail->Items(1).Protected = true;
  main.Lists.Allow.Add("bob@*");
  // All three are spam, yet message 1 is Important and message 3's sender matches the allow
  // pattern "bob@*". Only message 2 is left, because Protected does not exclude it.
  EXPECT_EQ(SpamNumbers(main, 1), (std::vector<int>{2}));
}

TEST_F(CommandsTest, DeleteSpamAsksNothingWithoutSpamAndRefusesWhileBusy) {
  // With no spam there is nothing to confirm or delete: the result is true, with no question and
  // no UI call.
  EXPECT_TRUE(DeleteSpam(main, 1, true));
  EXPECT_TRUE(ui.Dialogs().empty());
  EXPECT_TRUE(ui.Calls.empty());  // no connection, no tab change
  home->Mail->Items(2).Spam = true;
  {
    // The scope marks main busy checking until the closing brace; the refusal shows as a balloon.
    TBusyScope checking(main.Run.Busy, TBusyKind::Check);
    DeleteSpam(main, 1, true);
    EXPECT_EQ(ui.Balloons(), (std::vector<std::string>{"Tarnwell 1.0: Error: Still Busy Checking"}));
  }
  TBusyScope deleting(main.Run.Busy, TBusyKind::Deletion);
  // While deleting with NoError set, the refusal stays silent, so the balloon count is still one.
  main.Settings.NoError = true;
  DeleteSpam(main, 1, true);
  EXPECT_EQ(ui.Balloons().size(), 1u);  // quiet with NoError
  EXPECT_TRUE(ui.Dialogs().empty());
  main.Settings.NoError = false;
  // A plain delete is refused in the same way, with its own text, while the deletion scope is
  // still open.
  EXPECT_FALSE(DeleteCommand(main, 1, MessageRows({1})));
  EXPECT_EQ(ui.Balloons().back(), "Tarnwell 1.0: Still busy deleting other messages.");
}

TEST_F(CommandsTest, DeletingAJunkRowRemovesItsEntryAndFile) {
  const std::string kept = WriteJunkFile("Keep.txt", "x");
  const std::string gone = WriteJunkFile("Offer.txt", "y");
  AddJunk(*home, "keep@z.org", "Keep", 2, "Keep.txt");
  AddJunk(*home, "offer@z.org", "Offer", 3, "Offer.txt");
  main.Settings.DeleteConfirm = true;
  ui.DialogAnswers = {mrYes};
  // Rows put the newest junk entry first, so the front row is the Offer entry.
  const TMessageRow row = Rows().front();
  ASSERT_EQ(row.Caption, "offer@z.org");
  ASSERT_TRUE(DeleteCommand(main, 1, {row.Key}));
  EXPECT_EQ(ui.Dialogs().front(), "Delete Message from Server? \r\n\r\nFrom: offer@z.org\r\nSubject: Offer");
  // Only the chosen row's file goes; the other entry and its file stay.
  EXPECT_FALSE(std::ifstream(gone).good());
  EXPECT_TRUE(std::ifstream(kept).good());
  ASSERT_EQ(std::distance(home->JunkList.begin(), home->JunkList.end()), 1);
  EXPECT_EQ(home->JunkList.front().Sender, "keep@z.org");
  // Junk rows never reach the server; the list is shown again after a re-check.
  EXPECT_EQ(std::count(ui.Calls.begin(), ui.Calls.end(), "ShowDeletingTab 1"), 0);
  EXPECT_EQ(ui.Calls.back(), "ShowAccountMessages 1");
  // A junk entry naming a file outside the junk folder never deletes it.
  const std::string outside = dir.File("outside.txt");
  std::ofstream(outside) << "z";
  // The name leads out of the junk folder through "..". The entry is still removed, as the count
  // below shows.
  AddJunk(*home, "evil@z.org", "Evil", 1, "../outside.txt");
  ui.DialogAnswers = {mrYes};
  ASSERT_TRUE(DeleteCommand(main, 1, {Rows().front().Key}));
  EXPECT_TRUE(std::ifstream(outside).good());
  // The entry added above is gone again, leaving one entry as before.
  EXPECT_EQ(std::distance(home->JunkList.begin(), home->JunkList.end()), 1);
}

TEST_F(CommandsTest, ConfirmationForSeveralRowsWarnsWithoutSafeDelete) {
  main.Settings.DeleteConfirm = true;
  main.Settings.SafeDelete = true;
  // SafeDelete is asked for but the account lacks UIDL support, so the question opens with a
  // warning.
  home->UIDLSupported = false;
  ui.DialogAnswers = {mrNo};
  EXPECT_FALSE(DeleteCommand(main, 1, MessageRows({1, 3})));
  EXPECT_EQ(ui.Dialogs().back(),
            "WARNING: This account does NOT support Safe Delete.\r\n\r\nDelete Messages from Server? \r\n\r\n"
            "Number of selected messages: 2\r\nThis will delete all these selected messages.");
  // Answering No ends the command after the question, which is the only UI call.
  EXPECT_EQ(ui.Calls.size(), 1u);  // the question alone: no connection, no tab change
}

TEST_F(CommandsTest, AddSendersToListsWritesSortedFiles) {
  AddJunk(*home, "zed@z.org", "j", 1, "j.txt");
  std::vector<TItemKey> rows = Keys();
  ui.DialogAnswers = {mrOk};
  // The rows include the junk row, whose sender is added too. The file is sorted, and ann appears
  // once despite its two spellings.
  ASSERT_TRUE(AddSendersToList(main, 1, rows, false));
  EXPECT_EQ(testsupport::ReadFile(dir.File("WhiteList.dat")), "ann@x.org\r\nbob@y.org\r\nzed@z.org\r\n");
  EXPECT_EQ(ui.Dialogs().back(), "Added to the White List:\r\nann@x.org\r\nbob@y.org\r\nzed@z.org\r\n");

  // For the block list, the answer No cancels the command and nothing is added; Yes then writes
  // BlackList.dat.
  ui.DialogAnswers = {mrNo};
  EXPECT_FALSE(AddSendersToList(main, 1, MessageRows({3}), true));
  EXPECT_EQ(main.Lists.Block.Count(), 0);
  ui.DialogAnswers = {mrYes};
  EXPECT_TRUE(AddSendersToList(main, 1, MessageRows({3}), true));
  EXPECT_EQ(testsupport::ReadFile(dir.File("BlackList.dat")), "bob@y.org\r\n");
  EXPECT_TRUE(main.Lists.PendingBlocked.empty());  // never posted to the shared list
}
