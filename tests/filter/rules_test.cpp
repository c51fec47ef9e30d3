/*
 * Checks how filter rules match text: RuleMatches is tried against a table of comparisons,
 * RuleAreaText gives each area's text from a message loaded through the fixture, and RuleApplies
 * is checked for the Enabled, Account and NewOnly conditions. The last test checks that one
 * TRuleMatcher over the current message gives the same answer as RuleAreaText followed by
 * RuleMatches, for every area, comparison and sample text in its loops.
 */
#include <gtest/gtest.h>

#include "FilterFixture.h"
#include "filter/RuleMatch.h"

TEST(RuleMatches, ComparisonsTable) {
  // One row of the table: RuleMatches(text, compare, rule) must return expected.
  struct Case {
    const char* text;
    RuleCompare compare;
    const char* rule;
    bool expected;
  } cases[] = {
      {"Cheap Pills now", RuleCompare::Contains, "PILLS", true},
      {"Cheap Pills now", RuleCompare::Contains, "", false},  // empty rule text never contains
      {"", RuleCompare::Contains, "x", false},
      {"\xC3\x9C"
       "BERWEISUNG",
       RuleCompare::Contains,
       "\xC3\xBC"
       "berweisung",
       true},  // Ü/ü by Unicode folding
      {"Stra\xC3\x9F"
       "e",
       RuleCompare::Equals, "STRASSE", true},  // ß folds to ss
      {"Hello", RuleCompare::Equals, "hello", true},
      {"Hello ", RuleCompare::Equals, "hello", false},  // nothing trimmed
      {"Hello", RuleCompare::Wildcard, "h*O", true},
      {"\xC3\x9C"
       "x",
       RuleCompare::Wildcard,
       "\xC3\xBC"
       "x",
       false},                                         // wildcards fold a-z only
      {"Hello", RuleCompare::Wildcard, "ell", false},  // the whole text
      {"", RuleCompare::Empty, "ignored", true},
      {"x", RuleCompare::Empty, "", false},
      {"Cheap Pills", RuleCompare::NotContains, "", true},  // empty rule text always holds
      {"Cheap Pills", RuleCompare::NotContains, "pills", false},
      {"Cheap Pills", static_cast<RuleCompare>(9), "Cheap", false},
      {"bad \xFF utf8", RuleCompare::Contains, "UTF8", true},  // invalid bytes never break folding
  };
  // Streaming text and rule names the failing row; the table also holds an out-of-range comparison
  // value, which must give false.
  for (const auto& c : cases)
    EXPECT_EQ(RuleMatches(c.text, c.compare, c.rule), c.expected) << c.text << " / " << c.rule;
}

class RuleAreas : public FilterFixture {};

TEST_F(RuleAreas, EachAreaGivesItsText) {
  // The header ends in an empty line and no body lines follow, so the Body area below has no text.
  Message(1,
          "From: \"Bob Jones\" <bob@example.org>\r\nTo: Alice <alice@example.org>,  c@d\r\n"
          "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\nCc: Carl <carl@x.org>, dan@y.org\r\n\r\n");
  const TCurrentMessage& m = Check.CurrentMessage;
  // The From area drops the quotes around the display name.
  EXPECT_EQ(RuleAreaText(m, RuleArea::From), "Bob Jones <bob@example.org>");
  // The encoded-word subject comes back decoded to UTF-8 bytes.
  EXPECT_EQ(RuleAreaText(m, RuleArea::Subject),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // The double space after the comma is kept; address lists are not normalized.
  EXPECT_EQ(RuleAreaText(m, RuleArea::To), "Alice <alice@example.org>,  c@d");
  EXPECT_EQ(RuleAreaText(m, RuleArea::CC), "Carl <carl@x.org>, dan@y.org");
  EXPECT_EQ(RuleAreaText(m, RuleArea::FromName), "Bob Jones");
  EXPECT_EQ(RuleAreaText(m, RuleArea::FromAddress), "bob@example.org");
  EXPECT_EQ(RuleAreaText(m, RuleArea::Body), "");  // no body lines fetched
  const std::string header = RuleAreaText(m, RuleArea::Header);
  // 37 is the length of the From line with its CRLF (35 + 2), so the Header area is the raw
  // header, starting with that line.
  EXPECT_EQ(header.substr(0, 37), "From: \"Bob Jones\" <bob@example.org>\r\n");
  // An area value outside the enum falls back to the whole header.
  EXPECT_EQ(RuleAreaText(m, static_cast<RuleArea>(42)), header);
}

TEST_F(RuleAreas, ApplyingDependsOnEnabledAccountAndNewOnly) {
  TMailItem& oldItem = Message(1, Header("b@x", "s"), /*isNew=*/false);
  TRuleItem rule;
  rule.Enabled = true;
  // An enabled rule with Account 0 applies to a message of account 1.
  EXPECT_TRUE(RuleApplies(rule, 1, oldItem));
  rule.Account = 2;
  // A rule for account 2 does not apply to account 1.
  EXPECT_FALSE(RuleApplies(rule, 1, oldItem));
  rule.Account = 0;
  rule.NewOnly = true;
  // NewOnly rejects the item while its New flag is false.
  EXPECT_FALSE(RuleApplies(rule, 1, oldItem));
  oldItem.New = true;
  EXPECT_TRUE(RuleApplies(rule, 1, oldItem));
  rule.Enabled = false;
  // A disabled rule never applies, even when every other condition holds.
  EXPECT_FALSE(RuleApplies(rule, 1, oldItem));
}

TEST_F(RuleAreas, TheCachingMatcherAgreesWithRuleMatches) {
  Message(1,
          "From: \"B\xC3\xB6"
          "b\" <bob@example.org>\r\nSubject: Gr\xC3\xBC\xC3\x9F"
          "e\r\nCc: c@x\r\n\r\n");
  // The one matcher serves every rule in the loops, so any state it keeps between calls must not
  // change a result.
  TRuleMatcher matcher(Check.CurrentMessage);
  const char* texts[] = {"",
                         "bob",
                         "GR\xC3\x9C",
                         "*example*",
                         "b\xC3\x96"
                         "b",
                         "c@x"};
  // 9 areas times 6 comparisons times 6 texts gives 324 checks, each against the uncached path.
  for (int area = 0; area <= 8; ++area)
    for (int compare = 0; compare <= 5; ++compare)
      for (const char* text : texts) {
        TRuleItem rule;
        rule.Area = static_cast<RuleArea>(area);
        rule.Compare = static_cast<RuleCompare>(compare);
        rule.Text = text;
        EXPECT_EQ(matcher.Matches(rule),
                  RuleMatches(RuleAreaText(Check.CurrentMessage, rule.Area), rule.Compare, rule.Text))
            << area << " " << compare << " " << text;
      }
}
