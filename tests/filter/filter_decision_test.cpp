// The filter's decision alone: no server, no files, no application state. Each case
// gives a message and what it meets, and the flags and the ordered effects expected.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filter/FilterDecision.h"
#include "model/AddressList.h"
#include "model/CurrentMessage.h"
#include "model/MailItem.h"
#include "model/RuleItem.h"

namespace {

// A rule that matches every message (no subject contains "zz-none") with set applied.
TRuleItem Rule(const std::string& name, const std::function<void(TRuleItem&)>& set) {
  // Enabled with logging on, so each action the rule takes shows as a log step unless a case turns
  // Log off.
  TRuleItem r;
  r.Name = name;
  r.Enabled = true;
  r.Area = RuleArea::Subject;
  r.Compare = RuleCompare::NotContains;
  r.Text = "zz-none";
  r.Log = true;
  set(r);
  return r;
}

// One row of the table. The defaults describe a new, unimportant message from nobody on either
// list, with no sound chosen and nothing queued yet.
struct TCase {
  std::string Name;
  std::string From;  // the From header; empty: none
  std::string Subject;
  std::string Extra;  // further header lines
  // Patterns are added to the lists as written, so a case can test "*", a blank line or a wildcard
  // domain.
  std::vector<std::string> Allow, Block;
  std::vector<TRuleItem> Rules;
  // When set, a block-listed sender is marked spam and ignored instead of being queued for
  // deletion.
  bool BlackListSpam = false;
  // Marks a sound as chosen earlier in the check. A rule's sound step then carries empty text, and
  // Sound stays empty.
  bool SoundChosen = false;
  // When set, an unknown sender gets no queue step and no delete flag, but is still archived and
  // challenged.
  bool AlreadyQueued = false;
  // Setting this to false makes NewOnly rules skip the message.
  bool ItemNew = true;
  // An item that is already important escapes the block list.
  bool ItemImportant = false;
  // Expected: the flags as a word list, Challenge, Sound, the steps in order.
  std::string Flags;
  // The unknown-sender cases expect a challenge unless the mail is automatic, has no sender
  // address or is the answer itself.
  bool Challenge = false;
  std::string Sound;
  std::vector<std::string> Steps;
};

// Joins the set flags into words in a fixed order, so each case's Flags must list them in that
// order. For example, Allowed and Protected give "allowed protected", and no flag set gives an
// empty string.
std::string FlagWords(const TFilterDecision& d) {
  std::string s;
  auto add = [&](bool on, const char* word) {
    if (on) s += (s.empty() ? "" : " ") + std::string(word);
  };
  add(d.Allowed, "allowed");
  add(d.Protected, "protected");
  add(d.Important, "important");
  add(d.Spam, "spam");
  add(d.Ignored, "ignored");
  add(d.Delete, "delete");
  add(d.AnswerAccepted, "answer");
  add(d.Archive, "archive");
  add(d.SoundChosen, "sound-chosen");
  add(d.ImportantRule, "important-rule");
  return s;
}

// Renders each step as text. A Log step becomes "log", its text and its rule name, such as "log
// DELETE BlackList". A Sound step with empty text becomes "sound " with a trailing space.
std::vector<std::string> StepWords(const TFilterDecision& d) {
  std::vector<std::string> out;
  for (const TFilterStep& s : d.Steps) {
    switch (s.Kind) {
      case TFilterStep::TKind::Queue: out.push_back("queue"); break;
      case TFilterStep::TKind::AcceptAnswer: out.push_back("accept answer"); break;
      case TFilterStep::TKind::Archive: out.push_back("archive"); break;
      case TFilterStep::TKind::Log: out.push_back("log " + s.Text + " " + s.RuleName); break;
      case TFilterStep::TKind::Program: out.push_back("program " + s.Text); break;
      case TFilterStep::TKind::Sound: out.push_back("sound " + s.Text); break;
      case TFilterStep::TKind::Important: out.push_back("important"); break;
    }
  }
  return out;
}

const std::string kKnown = "Friend <f@ok.org>";
const std::string kBlocked = "Spammer <s@bad.example>";
// On no list in any case, so it takes the unknown-sender path.
const std::string kStranger = "Stranger <who@else.example>";

const std::vector<TCase>& Cases() {
  // Built once on the first call and kept for the rest of the run.
  static const std::vector<TCase> cases = {
      {.Name = "allow-listed sender",
       .From = kKnown,
       .Subject = "Hi",
       .Allow = {"*@ok.org"},
       .Flags = "allowed protected"},
      {.Name = "block-listed sender is deleted",
       .From = kBlocked,
       .Subject = "Buy",
       .Block = {"s@bad.example"},
       .Flags = "delete",
       .Steps = {"queue", "log DELETE BlackList"}},
      {.Name = "block-listed sender with BlackListSpam is spam and ignored",
       .From = kBlocked,
       .Subject = "Buy",
       .Block = {"s@bad.example"},
       .BlackListSpam = true,
       .Flags = "spam ignored",
       .Steps = {"log SPAM BlackList"}},
      {.Name = "a protect rule beats the block list and later deletes",
       .From = kBlocked,
       .Subject = "Buy",
       .Block = {"s@bad.example"},
       .Rules = {Rule("del", [](TRuleItem& r) { r.Delete = true; }),
                 Rule("prot", [](TRuleItem& r) { r.Protect = true; })},
       .Flags = "protected",
       .Steps = {"log PROTECT prot"}},
      {.Name = "an item already important is not blocked",
       .From = kBlocked,
       .Subject = "Buy",
       .Block = {"s@bad.example"},
       .ItemImportant = true,
       .Flags = "important"},
      {.Name = "block list and a delete rule queue once and log once",
       .From = kBlocked,
       .Subject = "Buy",
       .Block = {"s@bad.example"},
       .Rules = {Rule("del", [](TRuleItem& r) { r.Delete = true; })},
       .Flags = "delete",
       .Steps = {"queue", "log DELETE BlackList"}},
      {.Name = "unknown sender is archived, challenged and deleted",
       .From = kStranger,
       .Subject = "Offer",
       .Flags = "delete archive",
       .Challenge = true,
       .Steps = {"archive", "queue"}},
      {.Name = "unknown automatic mail is archived but not answered",
       .From = kStranger,
       .Subject = "News",
       .Extra = "Precedence: bulk\r\n",
       .Flags = "delete archive",
       .Steps = {"archive", "queue"}},
      {.Name = "no sender address: archived unanswered, then queued",
       .Subject = "Anon",
       .Flags = "delete archive",
       .Steps = {"archive", "queue"}},
      // "*" and a blank line on the allow list never speak for an empty address: a
      // message without a sender that is deleted always has its copy.
      {.Name = "no sender address, allow list \"*\"",
       .Subject = "Delivery report",
       .Allow = {"*"},
       .Flags = "delete archive",
       .Steps = {"archive", "queue"}},
      {.Name = "no sender address, a blank line on the allow list",
       .Subject = "Delivery report",
       .Allow = {"friend@ok.example", ""},
       .Flags = "delete archive",
       .Steps = {"archive", "queue"}},
      {.Name = "no sender address, From: <>",
       .From = "<>",
       .Subject = "Delivery report",
       .Allow = {"*"},
       .Flags = "delete archive",
       .Steps = {"archive", "queue"}},
      {.Name = "an unknown sender already queued is archived, not queued again",
       .From = kStranger,
       .Subject = "Offer",
       .AlreadyQueued = true,
       .Flags = "archive",
       .Challenge = true,
       .Steps = {"archive"}},
      {.Name = "the challenge answer is protected and its sender allowed",
       .From = kStranger,
       .Subject = "0123456789",
       .Flags = "protected answer",
       .Steps = {"accept answer"}},
      {.Name = "a subject that only contains the ID text is no answer",
       .From = kStranger,
       .Subject = "Re: 0123456789",
       .Flags = "delete archive",
       .Challenge = true,
       .Steps = {"archive", "queue"}},
      {.Name = "every action of a rule, in order, on an unprotected message",
       .From = kStranger,
       .Subject = "Plan",
       .Block = {"x@y.z", "other@bad.example"},
       .Rules = {Rule("all",
                      [](TRuleItem& r) {
                        // The expected steps show the order DecideFilter imposes: archive and
                        // queue first, then the sound, ignore and program actions with their logs,
                        // and spam last.
                        r.Wav = "one.wav";
                        r.Delete = true;
                        r.Ignore = true;
                        r.EXE = "notify %FROM%";
                        r.Spam = true;
                      })},
       .Flags = "spam ignored delete archive sound-chosen",
       .Challenge = true,
       .Sound = "one.wav",
       .Steps = {"archive", "queue", "sound one.wav", "log WAV all", "log IGNORE all",
                 "program notify %FROM%", "log EXE all", "log SPAM all"}},
      {.Name = "important rule: no deletion or spam after it, and it clears spam before it",
       .From = kBlocked,
       .Subject = "Plan",
       .Block = {"s@bad.example"},
       .Rules = {Rule("imp", [](TRuleItem& r) { r.Important = true; }), Rule("late",
                                                                             [](TRuleItem& r) {
                                                                               // These come after the important rule. The expected
                                                                               // flags hold neither delete nor spam, and the block
                                                                               // list's spam mark is dropped while ignored stays.
                                                                               r.Delete = true;
                                                                               r.Spam = true;
                                                                             })},
       .BlackListSpam = true,
       .Flags = "important ignored important-rule",
       .Steps = {"log SPAM BlackList", "important", "log IMPORTANT imp"}},
      {.Name = "allowed sender: delete and spam rules are held off",
       .From = kKnown,
       .Subject = "Plan",
       .Allow = {"f@ok.org"},
       .Rules = {Rule("bad",
                      [](TRuleItem& r) {
                        // Log off keeps this rule's steps out, and the allowed sender holds off
                        // both actions, so no steps remain.
                        r.Delete = true;
                        r.Spam = true;
                        r.Log = false;
                      })},
       .Flags = "allowed protected"},
      {.Name = "the first sound wins; an earlier choice keeps it",
       .From = kKnown,
       .Subject = "Plan",
       .Allow = {"f@ok.org"},
       .Rules = {Rule("a", [](TRuleItem& r) { r.Wav = "a.wav"; }),
                 Rule("b", [](TRuleItem& r) { r.Wav = "b.wav"; })},
       .Flags = "allowed protected sound-chosen",
       .Sound = "a.wav",
       .Steps = {"sound a.wav", "log WAV a", "sound ", "log WAV b"}},
      {.Name = "sound already chosen by the check",
       .From = kKnown,
       .Subject = "Plan",
       .Allow = {"f@ok.org"},
       .Rules = {Rule("a", [](TRuleItem& r) { r.Wav = "a.wav"; })},
       .SoundChosen = true,
       .Flags = "allowed protected sound-chosen",
       .Steps = {"sound ", "log WAV a"}},
      {.Name = "rules of another account, disabled or new-only on old mail do not apply",
       .From = kKnown,
       .Subject = "Plan",
       .Allow = {"f@ok.org"},
       .Rules = {Rule("other",
                      [](TRuleItem& r) {
                        // A rule for account 2, while the decision is made for account 1.
                        r.Account = 2;
                        r.Ignore = true;
                      }),
                 Rule("off",
                      [](TRuleItem& r) {
                        // A disabled rule, so its Ignore never applies.
                        r.Enabled = false;
                        r.Ignore = true;
                      }),
                 Rule("new",
                      [](TRuleItem& r) {
                        // Applies to new mail only, and this case sets ItemNew to false.
                        r.NewOnly = true;
                        r.Ignore = true;
                      }),
                 Rule("mine",
                      [](TRuleItem& r) {
                        // Only this rule applies, and with Log off its protect adds no step.
                        r.Account = 1;
                        r.Protect = true;
                        r.Log = false;
                      })},
       .ItemNew = false,
       .Flags = "allowed protected"},
      {.Name = "a rule that does not match does nothing",
       .From = kKnown,
       .Subject = "Plan",
       .Allow = {"f@ok.org"},
       .Rules = {Rule("miss",
                      [](TRuleItem& r) {
                        // "Contains invoice" does not match the subject Plan, so Ignore is never
                        // applied.
                        r.Compare = RuleCompare::Contains;
                        r.Text = "invoice";
                        r.Ignore = true;
                      })},
       .Flags = "allowed protected"},
  };
  return cases;
}

}  // namespace

TEST(FilterDecision, TableOfCases) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    // The From line is left out when From is empty. Extra follows the subject, and a blank line
    // ends the header.
    std::string header = c.From.empty() ? "" : "From: " + c.From + "\r\n";
    header += "To: alice@example.org\r\nSubject: " + c.Subject + "\r\n" + c.Extra + "\r\n";
    TCurrentMessage msg;
    // The text is loaded before ParseHeader reads the header fields from it.
    msg.LoadText(header, false);
    msg.ParseHeader();
    TMailItem item;
    item.MsgNum = 1;
    item.New = c.ItemNew;
    item.Important = c.ItemImportant;
    TRuleItems rules;
    // AssignTo copies each rule into a fresh slot of the list.
    for (const TRuleItem& r : c.Rules) r.AssignTo(rules.Add());
    TAddressList allow, block;
    for (const auto& a : c.Allow) allow.Add(a);
    for (const auto& b : c.Block) block.Add(b);
    // A subject equal to this text is the challenge answer; a subject that only contains it, such
    // as "Re: 0123456789", is not.
    const std::string idText = "0123456789";
    // The arguments follow this order: message, item, account 1, rules, allow and block lists,
    // BlackListSpam, the ID text, SoundChosen and AlreadyQueued.
    const TFilterDecision d = DecideFilter(
        {msg, item, 1, rules, allow, block, c.BlackListSpam, idText, c.SoundChosen, c.AlreadyQueued});
    EXPECT_EQ(FlagWords(d), c.Flags);
    EXPECT_EQ(d.Challenge, c.Challenge);
    EXPECT_EQ(d.Sound, c.Sound);
    EXPECT_EQ(StepWords(d), c.Steps);
  }
}
