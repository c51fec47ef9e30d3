#pragma once
// How a rule tests a message: the text of the tested area and the five comparisons.
#include <string>

#include "model/RuleItem.h"

class TCurrentMessage;
struct TMailItem;

// The text of message that a rule on area tests (unknown areas test the header).
std::string RuleAreaText(const TCurrentMessage& message, RuleArea area);

// Contains and Equals ignore case by Unicode case folding; Wildcard is WildcardMatch
// of the whole text; Empty ignores ruleText; NotContains negates Contains; any other
// comparison never holds. Nothing is trimmed.
bool RuleMatches(const std::string& text, RuleCompare compare, const std::string& ruleText);

// Matches rules against one message, computing each area's text (and its case
// folding) once however many rules test it. Same answers as RuleMatches(RuleAreaText(...)).
class TRuleMatcher {
 public:
  explicit TRuleMatcher(const TCurrentMessage& message) : FMessage(message) {}
  bool Matches(const TRuleItem& rule);

 private:
  const TCurrentMessage& FMessage;
  std::string FText[8];
  std::string FFolded[8];
  bool FHasText[8] = {};
  bool FHasFolded[8] = {};
};

// The rule is enabled, meant for this account (0 = all) and, when NewOnly, the
// message is new.
bool RuleApplies(const TRuleItem& rule, int account, const TMailItem& item);
