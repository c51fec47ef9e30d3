/*
 * Tests of FilterMessage on messages built by the fixture, checked through the check's delete
 * queue, the account's junk list and archive files, the item's flags and the rules log. The Filter
 * fixture points account 1 at a TDeliversText server and turns rule logging on, so every matching
 * logged rule leaves a line in Rules.log for Log() to read. Rule() appends enabled, logged rules
 * in order, and the caller sets their actions. Challenges go out through an SmtpSink once
 * FinishChallenges runs after filtering.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "filter/Autoresponder.h"
#include "filter/FilterEngine.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"

using testsupport::ReadFile;
namespace fs = std::filesystem;

class Filter : public FilterFixture {
 protected:
  Filter() {
    // An unknown sender's message is archived whole before it is queued for deletion.
    Main.Account(1).ProtocolObj = &Server;
    // The log lives in the data folder; the test at the end of the file turns this path into a
    // directory to make writing it fail.
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.LogRules = true;
  }
  // Returns the rule just added to Main.Rules, so the caller can set Delete, Protect, Important,
  // Wav and so on; rules match in the order they were added.
  TRuleItem& Rule(const std::string& name, RuleArea area, RuleCompare compare, const std::string& text) {
    TRuleItem& r = Main.Rules.Add();
    r.Name = name;
    r.Enabled = true;
    r.Area = area;
    r.Compare = compare;
    r.Text = text;
    r.Log = true;
    return r;
  }
  std::string Log() { return ReadFile(Main.Paths.RulesLogFileName); }
  TDeliversText Server;
};

// A sender on neither list gets every treatment: one queued deletion, one junk entry whose file
// exists, one challenge to the bare address, and the rules still mark the item important.
TEST_F(Filter, UnknownSenderIsArchivedChallengedAndQueuedAndRulesStillRun) {
  testsupport::SmtpSink sink;
  Main.Account(1).SMTPServer = "127.0.0.1";
  Main.Account(1).SMTPPort = sink.Port();
  TRuleItem& r = Rule("flag", RuleArea::Subject, RuleCompare::Contains, "offer");
  r.Important = true;
  TMailItem& item = Message(4, Header("Stranger <who@spam.example>", "Offer"));
  FilterMessage(Main, Check, 1, 4);
  FinishChallenges(Main, Check);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{4}));
  ASSERT_EQ(std::distance(Main.Account(1).JunkList.begin(), Main.Account(1).JunkList.end()), 1);
  const TJunkEntry& entry = Main.Account(1).JunkList.front();
  EXPECT_EQ(entry.Sender, "who@spam.example");
  EXPECT_TRUE(fs::exists(JunkFolder(Main.Paths) + entry.FileName));
  const auto msgs = sink.WaitForMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].RcptTo, (std::vector<std::string>{"who@spam.example"}));
  EXPECT_TRUE(item.Important);  // the rules ran after the junk treatment
  EXPECT_TRUE(Check.ImportantFound);
  EXPECT_FALSE(item.Protected);
}

// Auto-Submitted and List-Id messages are archived and queued like other unknown mail, but the
// sink must see no SMTP session at all, not just no message.
TEST_F(Filter, AutomaticMailFromAnUnknownSenderIsArchivedButNeverAnswered) {
  testsupport::SmtpSink sink;
  Main.Account(1).SMTPServer = "127.0.0.1";
  Main.Account(1).SMTPPort = sink.Port();
  Message(1, Header("Other Responder <robot@x.org>", "Please confirm", "Auto-Submitted: auto-replied\r\n"));
  FilterMessage(Main, Check, 1, 1);
  Message(2, Header("news@list.org", "Digest", "List-Id: <digest.list.org>\r\n"));
  FilterMessage(Main, Check, 1, 2);
  FinishChallenges(Main, Check);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1, 2}));
  EXPECT_EQ(std::distance(Main.Account(1).JunkList.begin(), Main.Account(1).JunkList.end()), 2);
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_EQ(sink.Sessions(), 0);
}

// A message with no From field still yields exactly one deletion entry and a junk entry.
TEST_F(Filter, NoSenderIsQueuedOnceAndTreatedAsUnknown) {
  Message(2, "Subject: nobody\r\n\r\n");
  FilterMessage(Main, Check, 1, 2);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{2}));
  EXPECT_FALSE(Main.Account(1).JunkList.empty());
}

// The allow list beats the block list, and the domain matches despite its letter case; no log file
// exists because nothing matched a rule or the block list.
TEST_F(Filter, SenderOnBothListsIsProtectedAndLeftAlone) {
  Main.Lists.Allow.Add("*@friend.org");
  Main.Lists.Block.Add("bob@friend.org");
  TMailItem& item = Message(1, Header("bob@FRIEND.org", "hi"));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_TRUE(item.Allowed);
  EXPECT_TRUE(item.Protected);
  EXPECT_TRUE(Check.DeleteList.empty());
  EXPECT_TRUE(Main.Account(1).JunkList.empty());
  EXPECT_FALSE(fs::exists(Main.Paths.RulesLogFileName));
}

// Message 1's "Re: " subject is not an answer, so it is handled as unknown and queued; message 2's
// exact ID is, so it is protected but not marked Allowed. The sender is written to the allow file
// with CRLF, the UI hears of it once, and message 3 is then allowed.
TEST_F(Filter, ChallengeAnswerAllowsTheSenderAndStaysOnTheServer) {
  Main.Autorespond.IDText = "0123456789";
  TMailItem& reply = Message(1, Header("Bob <bob@x.org>", "Re: 0123456789"));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_FALSE(reply.Protected);  // a reply prefix does not count
  TMailItem& answer = Message(2, Header("Bob <bob@x.org>", "0123456789"));
  FilterMessage(Main, Check, 1, 2);
  EXPECT_TRUE(answer.Protected);
  EXPECT_FALSE(answer.Allowed);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1}));
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "bob@x.org\r\n");
  EXPECT_EQ(UI.Count("Changed Lists"), 1);
  TMailItem& later = Message(3, Header("bob@x.org", "anything"));
  FilterMessage(Main, Check, 1, 3);
  EXPECT_TRUE(later.Allowed);
}

// With an empty ID text, an empty subject equals it and counts as an answer.
TEST_F(Filter, EmptyIdTextMakesAnEmptySubjectAnAnswer) {
  Main.Autorespond.IDText = "";
  TMailItem& item = Message(1, Header("bob@x.org", ""));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_TRUE(item.Protected);
  EXPECT_TRUE(InList(Main.Lists.Allow, "bob@x.org"));
}

// Without BlackListSpam a blocked message is queued; with it, the message is marked Spam and
// Ignored and not queued. Log lines are tab-separated: action, rule or list name (BlackList here),
// sender, subject, then Home, ending in CRLF.
TEST_F(Filter, BlockListDeletesOrMarksAsSpamAndLogs) {
  Main.Lists.Block.Add("*@spam.example");
  Message(1, Header("a@spam.example", "x"));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1}));
  Main.Settings.BlackListSpam = true;
  TMailItem& marked = Message(2, Header("b@spam.example", "y"));
  FilterMessage(Main, Check, 1, 2);
  EXPECT_TRUE(marked.Spam);
  EXPECT_TRUE(marked.Ignored);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1}));
  const std::string log = Log();
  EXPECT_NE(log.find("\tDELETE\tBlackList\ta@spam.example\tx\tHome\r\n"), std::string::npos);
  EXPECT_NE(log.find("\tSPAM\tBlackList\tb@spam.example\ty\tHome\r\n"), std::string::npos);
}

// The Protect rule comes after the Delete rule yet wins: no Spam flag, no queue entry, and no
// DELETE line logged even though prot has Delete set too.
TEST_F(Filter, ProtectionComesBeforeDeletionWhateverTheRuleOrder) {
  Main.Lists.Allow.Add("*@x.org");
  TRuleItem& del = Rule("del", RuleArea::Subject, RuleCompare::Contains, "sale");
  del.Delete = true;
  del.Spam = true;
  TRuleItem& prot = Rule("prot", RuleArea::FromAddress, RuleCompare::Wildcard, "boss@*");
  prot.Protect = true;
  prot.Delete = true;
  TMailItem& item = Message(1, Header("boss@x.org", "Big sale"));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_TRUE(item.Protected);
  EXPECT_FALSE(item.Spam);
  EXPECT_TRUE(Check.DeleteList.empty());
  const std::string log = Log();
  EXPECT_NE(log.find("\tPROTECT\tprot\t"), std::string::npos);
  EXPECT_EQ(log.find("\tDELETE\t"), std::string::npos);
}

TEST_F(Filter, ActionsOfEveryMatchingRuleInOrder) {
  Main.Lists.Allow.Add("b@y.org");  // a known sender: nothing challenged or blocked
  // Cleared so this check may pick a sound; only the first matching rule's Wav is kept, though
  // both WAV lines are logged.
  Check.RuleSoundChosen = false;
  TRuleItem& first = Rule("first", RuleArea::Header, RuleCompare::Contains, "Subject:");
  first.Wav = "one.wav";
  first.Ignore = true;
  TRuleItem& important = Rule("imp", RuleArea::FromName, RuleCompare::Equals, "BOSS");
  important.Important = true;
  important.Wav = "two.wav";
  // Rules after the important one add no action, so this rule's Spam and Delete do not take
  // effect.
  TRuleItem& later = Rule("later", RuleArea::Subject, RuleCompare::NotContains, "");
  later.Spam = true;
  later.Delete = true;
  TRuleItem& other = Rule("other", RuleArea::CC, RuleCompare::Empty, "");
  // A rule for account 2 never runs on account 1, so its name never appears in the log.
  other.Account = 2;
  other.Delete = true;
  TMailItem& item = Message(1, Header("Boss <b@y.org>", "Plan"));
  FilterMessage(Main, Check, 1, 1);
  EXPECT_EQ(Check.RuleSound, "one.wav");
  EXPECT_TRUE(item.Ignored);
  EXPECT_TRUE(item.Important);
  EXPECT_FALSE(item.Spam);
  EXPECT_TRUE(Check.DeleteList.empty());  // protected by the allow list, and important
  const std::string log = Log();
  EXPECT_NE(log.find("\tWAV\tfirst\t"), std::string::npos);
  EXPECT_NE(log.find("\tWAV\timp\t"), std::string::npos);
  EXPECT_NE(log.find("\tIMPORTANT\timp\t"), std::string::npos);
  EXPECT_EQ(log.find("\tother\t"), std::string::npos);
}

// Order of effects: the block list marks Spam (BlackListSpam), "spam" queues message 5, "imp" sets
// Important and clears Spam, and "after" is skipped.
TEST_F(Filter, ImportantStopsOnlyTheRulesAfterIt) {
  Main.Lists.Block.Add("c@z.org");  // on the block list: no challenge
  Main.Settings.BlackListSpam = true;
  TRuleItem& spam = Rule("spam", RuleArea::Subject, RuleCompare::Contains, "x");
  spam.Delete = true;
  TRuleItem& imp = Rule("imp", RuleArea::Subject, RuleCompare::Contains, "x");
  imp.Important = true;
  TRuleItem& after = Rule("after", RuleArea::Subject, RuleCompare::Contains, "x");
  after.Spam = true;
  TMailItem& item = Message(5, Header("c@z.org", "x"));
  FilterMessage(Main, Check, 1, 5);
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{5}));  // queued before Important: not undone
  EXPECT_TRUE(item.Important);
  EXPECT_FALSE(item.Spam);  // the block list marked it; Important cleared it; "after" did not mark it again
}

TEST_F(Filter, AnUnwritableRuleLogStopsTheMessageWithAnError) {
  Main.Lists.Allow.Add("b@x.org");
  // A directory where the log file should be makes every log write fail.
  fs::create_directory(Main.Paths.RulesLogFileName);
  TRuleItem& r = Rule("r", RuleArea::Subject, RuleCompare::Contains, "s");
  r.Ignore = true;
  TMailItem& item = Message(1, Header("b@x.org", "s"));
  // The error surfaces as std::runtime_error from FilterMessage itself.
  EXPECT_THROW(FilterMessage(Main, Check, 1, 1), std::runtime_error);
  EXPECT_TRUE(item.Ignored);  // done before its log line failed
}
