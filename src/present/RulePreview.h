#pragma once
// The rules page's live preview: which of the messages now listed a rule would
// match, worked out with the filter's own matching over what the list knows of
// each message. No server is asked.
#include <string>
#include <vector>

class TPopMain;
struct TMailItem;
struct TRuleItem;

struct TRulePreviewRow {
  int Account = 0;  // from 1
  int MsgNum = 0;
  std::string AccountName;
  std::string From;
  std::string Subject;
};

struct TRulePreview {
  std::vector<TRulePreviewRow> Rows;
  // The rule tests the body, which the list does not hold: no row can be shown.
  bool BodyUnknown = false;
};

// The listed messages (not those of allowed senders) of the rule's account, or of every
// account for a rule on all accounts, that the rule matches: its account, "new
// messages only" and its criteria, as the filter tests them. A disabled rule is
// previewed as if it were enabled.
TRulePreview PreviewRule(const TPopMain& main, const TRuleItem& rule);

// Whether rule (its criteria alone) matches a listed message of account.
bool RuleMatchesListedMessage(const TRuleItem& rule, const TMailItem& item);
