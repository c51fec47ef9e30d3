/*
 * Gives the text of one message area that a rule tests and compares it with the rule's text,
 * ignoring case through Unicode case folding for Contains, NotContains and Equals. RuleAreaText
 * picks the area and RuleMatches compares. TRuleMatcher does both for many rules against one
 * message, filling its per-area text and folded-text caches on first use so that later rules on
 * the same area reuse them. RuleApplies is the separate check that a rule is enabled and meant for
 * this account and message.
 */
#include "filter/RuleMatch.h"

#include <glib.h>

#include <memory>

#include "base/TextUtils.h"
#include "model/CurrentMessage.h"
#include "model/MailItem.h"

namespace {
// Unicode case folding of UTF-8 text; bytes that are not valid UTF-8 are first
// replaced so that folding never fails.
std::string CaseFold(const std::string& text) {
  // Validated with its byte length, so the whole string is checked; the NUL-terminated result lets
  // the fold read it with -1.
  std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), text.size()), g_free);
  std::unique_ptr<gchar, decltype(&g_free)> folded(g_utf8_casefold(valid.get(), -1), g_free);
  // A null fold result gives an empty string.
  return folded ? std::string(folded.get()) : std::string();
}

bool ContainsFolded(const std::string& text, const std::string& ruleText) {
  // Empty text or empty rule text never counts as contained, so NotContains on an empty subject
  // holds.
  if (text.empty() || ruleText.empty()) return false;
  return CaseFold(text).find(CaseFold(ruleText)) != std::string::npos;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  // Each line ends with CRLF: {"a","b"} gives "a\r\nb\r\n", and no lines give "".
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}
}  // namespace

std::string RuleAreaText(const TCurrentMessage& message, RuleArea area) {
  switch (area) {
    case RuleArea::From: return message.SenderText();
    case RuleArea::Subject: return message.Subject;
    case RuleArea::To: return message.Header("To");
    case RuleArea::CC: return message.CCText();
    case RuleArea::FromName: return message.Sender.Name;
    case RuleArea::FromAddress: return message.Sender.Address;
    case RuleArea::Body: return JoinLines(message.BodyLines);
    default: return JoinLines(message.HeaderLines);
  }
}

bool RuleMatches(const std::string& text, RuleCompare compare, const std::string& ruleText) {
  switch (compare) {
    case RuleCompare::Contains: return ContainsFolded(text, ruleText);
    case RuleCompare::Equals: return CaseFold(text) == CaseFold(ruleText);
    case RuleCompare::Wildcard: return WildcardMatch(text, ruleText);
    case RuleCompare::Empty: return text.empty();
    case RuleCompare::NotContains: return !ContainsFolded(text, ruleText);
    default: return false;
  }
}

bool TRuleMatcher::Matches(const TRuleItem& rule) {
  // Area numbers above 7 share slot 0 of the eight caches and test that slot's text.
  const int a = static_cast<int>(rule.Area) <= 7 ? static_cast<int>(rule.Area) : 0;
  if (!FHasText[a]) {
    FText[a] = RuleAreaText(FMessage, static_cast<RuleArea>(a));
    FHasText[a] = true;
  }
  const std::string& text = FText[a];
  const bool contains = rule.Compare == RuleCompare::Contains || rule.Compare == RuleCompare::NotContains;
  // Only Contains, NotContains and Equals use the folded cache; Wildcard, Empty and unknown
  // comparisons go through RuleMatches with the raw text.
  if (!contains && rule.Compare != RuleCompare::Equals) return RuleMatches(text, rule.Compare, rule.Text);
  if (!FHasFolded[a]) {
    FFolded[a] = CaseFold(text);
    FHasFolded[a] = true;
  }
  // Only the message side is cached; the rule text is folded on each call. Two empty texts are
  // equal here.
  if (rule.Compare == RuleCompare::Equals) return FFolded[a] == CaseFold(rule.Text);
  // Same empty-text rule as ContainsFolded: subject "Your INVOICE" and rule "invoice" fold to
  // "your invoice" and "invoice", found is true, so Contains holds and NotContains fails.
  const bool found =
      !text.empty() && !rule.Text.empty() && FFolded[a].find(CaseFold(rule.Text)) != std::string::npos;
  return rule.Compare == RuleCompare::Contains ? found : !found;
}

bool RuleApplies(const TRuleItem& rule, int account, const TMailItem& item) {
  // Account 0 means every account; NewOnly rules skip messages whose New flag is clear.
  return rule.Enabled && (rule.Account == 0 || rule.Account == account) && (!rule.NewOnly || item.New);
}
