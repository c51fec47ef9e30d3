#include "filter/FilterDecision.h"

#include "filter/AuthResults.h"
#include "filter/Autoresponder.h"
#include "filter/RuleMatch.h"
#include "model/CurrentMessage.h"
#include "model/MailItem.h"
#include "model/RuleItem.h"
#include "store/Lists.h"

namespace {
void Step(TFilterDecision& d, TFilterStep::TKind kind, const std::string& text = {},
          const std::string& ruleName = {}) {
  d.Steps.push_back({kind, text, ruleName});
}
void Log(TFilterDecision& d, const char* action, const std::string& ruleName) {
  Step(d, TFilterStep::TKind::Log, action, ruleName);
}
// Queues the message unless it is queued already.
void Queue(TFilterDecision& d, bool& queued) {
  if (queued) return;
  queued = d.Delete = true;
  Step(d, TFilterStep::TKind::Queue);
}

// The actions of one matching rule, in their fixed order.
void RuleActions(TFilterDecision& d, const TRuleItem& rule, const std::string& address, bool& queued,
                 bool& soundChosen) {
  auto log = [&](const char* action) {
    if (rule.Log) Log(d, action, rule.Name);
  };
  if (!rule.Wav.empty()) {
    if (!soundChosen) d.Sound = rule.Wav;
    Step(d, TFilterStep::TKind::Sound, soundChosen ? std::string() : rule.Wav);
    soundChosen = true;
    d.SoundChosen = true;
    log("WAV");
  }
  if (rule.Delete && !queued && !d.Protected && !d.Important) {
    Queue(d, queued);
    log("DELETE");
  }
  if (rule.Ignore) {
    d.Ignored = true;
    log("IGNORE");
  }
  if (!rule.EXE.empty()) {
    Step(d, TFilterStep::TKind::Program, rule.EXE, rule.Name);
    log("EXE");
  }
  if (rule.Important) {
    d.Important = true;
    d.Spam = false;
    d.ImportantRule = true;
    Step(d, TFilterStep::TKind::Important);
    log("IMPORTANT");
  }
  if (rule.Spam && !address.empty() && !d.Protected && !d.Important) {
    d.Spam = true;
    log("SPAM");
  }
}
}  // namespace

TFilterDecision DecideFilter(const TFilterInput& in) {
  const TCurrentMessage& msg = in.Message;
  const std::string& address = msg.Sender.Address;
  TFilterDecision d;
  d.Protected = in.Item.Protected;
  d.Important = in.Item.Important;
  d.Spam = in.Item.Spam;
  d.Ignored = in.Item.Ignored;
  bool queued = in.AlreadyQueued;

  // 1. No sender address: archived (never answered: there is nobody to answer), then
  // deleted. No list entry speaks for an empty address, not even "*" or a blank line.
  if (address.empty()) {
    d.Archive = true;
    Step(d, TFilterStep::TKind::Archive);
    Queue(d, queued);
  }

  // 2. Allow list.
  d.Allowed = !address.empty() && InList(in.AllowList, address);
  if (d.Allowed) d.Protected = true;

  // 3. Challenge answer: the whole subject is the ID text.
  if (msg.Subject == in.IDText) {
    d.Protected = true;
    d.AnswerAccepted = true;
    Step(d, TFilterStep::TKind::AcceptAnswer);
  }

  // 4. Unknown sender: archive, challenge and delete. Automatic mail (lists, bounces,
  // other responders) is archived and deleted like any other but never answered, so
  // two responders cannot answer each other for ever. (An answer to the challenge is
  // protected by now, so the sender it adds to the allow list does not count here.)
  if (!address.empty() && !InList(in.BlockList, address) && !InList(in.AllowList, address) && !d.Protected) {
    d.Archive = true;
    d.Challenge = !IsAutomaticMessage(msg);
    // A sender the account's own server found forged is not answered: the challenge
    // would go to whoever the address belongs to (backscatter).
    TAuthVerdict auth;
    if (d.Challenge)
      auth = AuthenticationVerdict(msg.Headers("Authentication-Results"), in.AuthServId, address);
    if (auth.Failed) {
      d.Challenge = false;
      Log(d, "NO CHALLENGE", "Authentication-Results: " + auth.Why);
    }
    Step(d, TFilterStep::TKind::Archive);
    Queue(d, queued);
  }

  // Which rules apply and match; the message and the rules stay the same from here on.
  std::vector<const TRuleItem*> matching;
  TRuleMatcher matcher(msg);
  for (int i = 0; i < in.Rules.Count(); ++i) {
    const TRuleItem& rule = in.Rules.Items(i);
    if (RuleApplies(rule, in.Account, in.Item) && matcher.Matches(rule)) matching.push_back(&rule);
  }

  // 5. Protection pass: protection is complete before anything is deleted.
  for (const TRuleItem* rule : matching) {
    if (!rule->Protect) continue;
    d.Protected = true;
    if (rule->Log) Log(d, "PROTECT", rule->Name);
  }

  // 6. Block list.
  if (InList(in.BlockList, address) && !address.empty() && !d.Protected && !d.Important) {
    if (in.BlackListSpam) {
      d.Spam = true;
      d.Ignored = true;
      Log(d, "SPAM", "BlackList");
    } else {
      Queue(d, queued);
      Log(d, "DELETE", "BlackList");
    }
  }

  // 7. Action pass: every matching rule, in rule order.
  bool soundChosen = in.SoundChosen;
  for (const TRuleItem* rule : matching) RuleActions(d, *rule, address, queued, soundChosen);
  return d;
}
