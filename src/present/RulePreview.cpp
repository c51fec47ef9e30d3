/*
 * Previews a rule over the mail lists already held for each account. RuleApplies first screens
 * each message for the rule's account and its new-only condition. Each remaining message is then
 * rebuilt into a minimal parsed header and passed to the same TRuleMatcher the filter uses.
 */
#include "present/RulePreview.h"

#include <algorithm>

#include "filter/RuleMatch.h"
#include "model/CurrentMessage.h"
#include "model/RuleItem.h"
#include "state/PopMain.h"

namespace {
// The parsed header as the filter would see it, rebuilt from the fields the list keeps.
// The list does not keep Cc: a rule on "CC" sees it empty.
TCurrentMessage MessageOf(const TMailItem& item) {
  TCurrentMessage m;
  m.Sender.Address = item.FromAddress;
  // A name is set only when the listed From differs from the address, so a sender listed by
  // address alone has no name.
  if (item.From != item.FromAddress) m.Sender.Name = item.From;
  m.Subject = item.Subject;
  m.HeaderLines.push_back("From: " + m.Sender.Text());
  if (!item.To.empty()) m.HeaderLines.push_back("To: " + item.To);
  m.HeaderLines.push_back("Subject: " + item.Subject);
  if (!item.Date.empty()) m.HeaderLines.push_back("Date: " + item.Date);
  return m;
}
}  // namespace

bool RuleMatchesListedMessage(const TRuleItem& rule, const TMailItem& item) {
  const TCurrentMessage message = MessageOf(item);
  TRuleMatcher matcher(message);
  return matcher.Matches(rule);
}

TRulePreview PreviewRule(const TPopMain& main, const TRuleItem& rule) {
  TRulePreview preview;
  if (rule.Area == RuleArea::Body) {
    preview.BodyUnknown = true;
    return preview;
  }
  // The copy is only for RuleApplies, which would otherwise drop every message of a disabled rule;
  // the criteria are still tested on the original rule.
  TRuleItem enabled = rule;
  enabled.Enabled = true;
  const int n = std::min(main.Accounts.Count(), main.Accounts.Count());
  // Accounts are numbered from 1 here, the numbering that RuleApplies and the preview rows use.
  for (int account = 1; account <= n; ++account) {
    const TAccountItem& a = main.Accounts.Items(account - 1);
    if (!a.Mail) continue;
    for (int i = 0; i < a.Mail->Count(); ++i) {
      const TMailItem& item = a.Mail->Items(i);
      if (item.Allowed || !RuleApplies(enabled, account, item)) continue;
      if (!RuleMatchesListedMessage(rule, item)) continue;
      preview.Rows.push_back({account, item.MsgNum, a.Name, item.From, item.Subject});
    }
  }
  return preview;
}
