// Challenges without backscatter: no challenge to a sender the account's own server
// found forged (Authentication-Results), at most one a day to an address and at most the
// account's limit in one check. The held-back messages are archived and deleted as
// any unknown sender's, and the log says why they went unanswered.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "filter/AuthResults.h"
#include "filter/Autoresponder.h"
#include "filter/ChallengeLimit.h"
#include "filter/FilterDecision.h"
#include "filter/FilterEngine.h"
#include "model/AddressList.h"
#include "model/MailItem.h"
#include "model/RuleItem.h"

using testsupport::ReadFile;
using testsupport::SmtpSink;
namespace fs = std::filesystem;

// Each row gives the Authentication-Results headers topmost first, the server's authserv-id and
// whether the sender counts as forged. With an empty id the topmost header decides. With an id
// set, the topmost header whose id matches it in any case decides, and no matching header means
// not forged. dmarc=fail fails. spf=fail fails unless dkim passes for the sender's domain or a
// subdomain of it, so badexample.org and mailer.example.com do not rescue it. Softfail and text
// inside parentheses do not count.
TEST(Backscatter, AuthenticationResultsDecideWhetherTheSenderIsForged) {
  const std::string sender = "anna@example.org";
  const struct {
    const char* What;
    std::vector<std::string> Headers;  // topmost first
    const char* ServId;
    bool Failed;
  } cases[] = {
      {"no header", {}, "", false},
      {"all pass",
       {"mx.home.net; spf=pass smtp.mailfrom=example.org; dkim=pass header.d=example.org; dmarc=pass"},
       "",
       false},
      {"dmarc fail", {"mx.home.net; dmarc=fail (p=reject) header.from=example.org"}, "", true},
      {"DMARC in capitals", {"mx.home.net; DMARC=FAIL header.from=example.org"}, "", true},
      {"none", {"mx.home.net; none"}, "", false},
      {"spf fail alone", {"mx.home.net; spf=fail smtp.mailfrom=example.org"}, "", true},
      {"spf fail, aligned dkim pass",
       {"mx.home.net; spf=fail smtp.mailfrom=example.org; dkim=pass header.d=example.org"},
       "",
       false},
      {"spf fail, a subdomain signs (relaxed alignment)",
       {"mx.home.net; spf=fail; dkim=pass header.d=News.Example.org"},
       "",
       false},
      {"spf fail, a look-alike domain signs",
       {"mx.home.net; spf=fail; dkim=pass header.d=badexample.org"},
       "",
       true},
      {"spf fail, the signing identity's domain",
       {"mx.home.net; spf=fail; dkim=pass header.i=@example.org"},
       "",
       false},
      {"spf fail, dkim pass of another domain",
       {"mx.home.net; spf=fail; dkim=pass header.d=mailer.example.com"},
       "",
       true},
      {"spf fail, dkim fail", {"mx.home.net; spf=fail; dkim=fail header.d=example.org"}, "", true},
      {"softfail is no fail", {"mx.home.net; spf=softfail smtp.mailfrom=example.org"}, "", false},
      {"a comment saying fail", {"mx.home.net (dmarc=fail is not it); spf=pass"}, "", false},
      {"forged pass below the server's fail",
       {"mx.home.net; dmarc=fail header.from=example.org", "mx.home.net; dmarc=pass"},
       "",
       true},
      {"forged fail below the server's pass",
       {"mx.home.net; dmarc=pass header.from=example.org", "mx.home.net; dmarc=fail"},
       "",
       false},
      {"the server's own id, below a relay's header",
       {"relay.example; dmarc=pass", "mx.home.net; dmarc=fail"},
       "mx.home.net",
       true},
      {"the server's own id, any case",
       {"relay.example; dmarc=pass", "MX.Home.Net 1; dmarc=fail"},
       "mx.home.net",
       true},
      {"the topmost of the server's own headers",
       {"mx.home.net; dmarc=pass", "mx.home.net; dmarc=fail"},
       "mx.home.net",
       false},
      {"no header of the server's own id", {"relay.example; dmarc=fail"}, "mx.home.net", false},
      {"quoted property with a semicolon",
       {"mx.home.net; spf=fail smtp.mailfrom=\"a;b@example.org\""},
       "",
       true},
  };
  for (const auto& c : cases) {
    const TAuthVerdict v = AuthenticationVerdict(c.Headers, c.ServId, sender);
    EXPECT_EQ(v.Failed, c.Failed) << c.What;
    // Only a failed verdict must explain itself; a passing verdict's reason is not checked.
    if (v.Failed) {
      EXPECT_FALSE(v.Why.empty()) << c.What;
    }
  }
}

namespace {
// Account 1 delivers its messages through Server and sends challenges to the loopback SMTP sink.
// Rule logging is on, so each held-back challenge leaves a line. The clock reads Today, which a
// test can move forward to reach the next day.
class BackscatterFilter : public FilterFixture {
 protected:
  BackscatterFilter() {
    Main.Account(1).ProtocolObj = &Server;
    Main.Paths.RulesLogFileName = Main.Paths.DataFolder + "Rules.log";
    Main.Settings.LogRules = true;
    Main.Account(1).SMTPServer = "127.0.0.1";
    Main.Account(1).SMTPPort = Sink.Port();
    Main.Clock = [this] { return Today; };
  }
  // Decides for the check's current message with account 1's rules and lists, with block-listed
  // senders not marked as spam, no sound chosen and nothing queued. It passes the account's
  // authserv-id, so setting AuthServId changes which header is read.
  TFilterDecision Decide(const TMailItem& item) {
    return DecideFilter({Check.CurrentMessage, item, 1, Main.Rules, Main.Lists.Allow, Main.Lists.Block, false,
                         Main.Autorespond.IDText, false, false, Main.Account(1).AuthServId});
  }
  // Filters unknown senders as messages of one new check and finishes its challenges.
  void Check_(const std::vector<std::string>& senders) {
    // A fresh TCheckRun restarts the per-check challenge count. The record of addresses challenged
    // today is kept outside Check, since a second check on the same day still skips them.
    Check = TCheckRun(true);
    Main.Account(1).Mail->Clear();
    // Messages are numbered from 1 in the order given, so a sender's place in the list is its
    // message number.
    int n = 0;
    for (const std::string& s : senders) {
      Message(++n, Header(s, "Offer"));
      FilterMessage(Main, Check, 1, n);
    }
    // The challenges collected while filtering are sent only here, after every message of the
    // check.
    FinishChallenges(Main, Check);
  }
  // Returns an empty string while nothing has been logged and the file does not exist.
  std::string Log() {
    return fs::exists(Main.Paths.RulesLogFileName) ? ReadFile(Main.Paths.RulesLogFileName) : "";
  }

  TDeliversText Server;
  SmtpSink Sink;
  std::chrono::system_clock::time_point Today = std::chrono::system_clock::now();
};
}  // namespace

TEST_F(BackscatterFilter, AForgedSenderIsArchivedAndDeletedWithoutAChallenge) {
  // No authserv-id is set yet, so only the topmost header counts, and its dmarc=fail outweighs the
  // pass below it.
  const TMailItem& forged =
      Message(1, Header("anna@example.org", "Hi",
                        "Authentication-Results: mx.home.net; dmarc=fail header.from=example.org\r\n"
                        "Authentication-Results: mx.home.net; dmarc=pass header.from=example.org\r\n"));
  const TFilterDecision d = Decide(forged);
  EXPECT_TRUE(d.Archive);
  EXPECT_TRUE(d.Delete);
  EXPECT_FALSE(d.Challenge);
  ASSERT_FALSE(d.Steps.empty());
  // The held-back challenge is the first step, and its RuleName carries the reason from the
  // verdict.
  EXPECT_EQ(d.Steps[0].Kind, TFilterStep::TKind::Log);
  EXPECT_EQ(d.Steps[0].Text, "NO CHALLENGE");
  EXPECT_NE(d.Steps[0].RuleName.find("dmarc=fail"), std::string::npos);

  // With the server's authserv-id set, a relay's header above it does not count.
  Main.Account(1).AuthServId = "mx.home.net";
  const TMailItem& relayed = Message(2, Header("bob@example.org", "Hi",
                                               "Authentication-Results: relay.example; dmarc=pass\r\n"
                                               "Authentication-Results: mx.home.net; spf=fail\r\n"));
  // The relay's pass is skipped, and spf=fail with no dkim pass leaves the sender forged.
  EXPECT_FALSE(Decide(relayed).Challenge);
  const TMailItem& passed =
      Message(3, Header("carl@example.org", "Hi", "Authentication-Results: mx.home.net; spf=pass\r\n"));
  EXPECT_TRUE(Decide(passed).Challenge);

  // Carried out: archived, queued, logged, and nothing reaches the sink.
  Check_({});
  Message(1, Header("anna@example.org", "Hi", "Authentication-Results: mx.home.net; dmarc=fail\r\n"));
  FilterMessage(Main, Check, 1, 1);
  FinishChallenges(Main, Check);
  // Message 1 is queued for deletion and has an archive copy even though no challenge was sent.
  EXPECT_EQ(Check.DeleteList, (std::vector<int>{1}));
  EXPECT_EQ(Check.Copies.count(1), 1u);
  EXPECT_TRUE(Sink.Messages().empty());
  EXPECT_NE(Log().find("NO CHALLENGE"), std::string::npos) << Log();
}

TEST_F(BackscatterFilter, OneChallengeADayToAnAddressAndAtMostTheLimitInACheck) {
  Main.Account(1).ChallengeLimit = 3;
  // The third address differs from the first only in case and is treated as the same address.
  Check_({"a@spam.example", "b@spam.example", "A@SPAM.example", "c@spam.example", "d@spam.example",
          "e@spam.example"});
  // a, b and c are answered; the second a is within the day, d and e beyond the limit.
  auto recipients = [&] {
    std::vector<std::string> to;
    for (const auto& m : Sink.Messages()) to.insert(to.end(), m.RcptTo.begin(), m.RcptTo.end());
    return to;
  };
  EXPECT_EQ(recipients(), (std::vector<std::string>{"a@spam.example", "b@spam.example", "c@spam.example"}));
  EXPECT_EQ(Check.DeleteList.size(), 6u);  // every message archived and deleted all the same
  const std::string log = Log();
  EXPECT_NE(log.find("No challenge: already challenged today"), std::string::npos) << log;
  // The log names both reasons for holding a challenge back: the repeat within the day and the
  // per-check limit.
  EXPECT_NE(log.find("No challenge: the limit of 3 challenges"), std::string::npos) << log;

  // The next check the same day: d and e are answered now, a and b are not again.
  Check_({"a@spam.example", "d@spam.example", "e@spam.example", "b@spam.example"});
  EXPECT_EQ(recipients(), (std::vector<std::string>{"a@spam.example", "b@spam.example", "c@spam.example",
                                                    "d@spam.example", "e@spam.example"}));
  // A day later a is answered again; a limit of 0 answers nobody.
  Today += std::chrono::hours(24);
  Check_({"a@spam.example"});
  // The five recipients so far plus a again make 6.
  EXPECT_EQ(recipients().size(), 6u);
  Main.Account(1).ChallengeLimit = 0;
  // With a limit of 0, f is held back although it is new, so the count stays at 6.
  Check_({"f@spam.example"});
  EXPECT_EQ(recipients().size(), 6u);
}

// TakeChallengeDay returns false when the address is already recorded for the given day, matching
// without regard to case. Otherwise it appends the address and returns true. The text keeps only
// lines of that day: the older day's line and the broken line are gone after tom is added, and
// moving to a later day leaves only mary's new line.
TEST(Backscatter, TheDayRecordKeepsTodayOnly) {
  std::string text = "2026-12-16\told@x.example\n2026-12-17\tmary@x.example\nbroken line\n";
  EXPECT_FALSE(TakeChallengeDay(text, "MARY@x.example", "2026-12-17"));
  EXPECT_TRUE(TakeChallengeDay(text, "tom@x.example", "2026-12-17"));
  EXPECT_EQ(text, "2026-12-17\tmary@x.example\n2026-12-17\ttom@x.example\n");
  EXPECT_TRUE(TakeChallengeDay(text, "mary@x.example", "2026-12-18"));
  EXPECT_EQ(text, "2026-12-18\tmary@x.example\n");
}
