#pragma once
// What the rules page does to the rules, without Qt: adding a rule with its
// defaults, deleting and moving one with the selection that follows, the items of
// the account, area and comparison choices, and the side effects of editing (a
// comparison "Empty" drops the text, unchecking a sound or program drops it).
#include <functional>
#include <string>
#include <vector>

#include "model/RuleItem.h"

class TPopMain;

// Captions of the area choice (the area "Body" has no item) and the comparison choice.
const std::vector<std::string>& RuleAreaItems();
const std::vector<std::string>& RuleCompareItems();
// The area choice with "Body" as its last item when withBody.
const std::vector<std::string>& RuleAreaItems(bool withBody);
// "Body" is offered while the check retrieves message bodies ("Retrieve Body while
// Checking"), and always for a rule that tests the body already, so it shows as it is.
bool RuleAreaOffersBody(bool getBody, const TRuleItem* shown);

// The item of the area choice shown for a rule's area; -1 for "Body" or an unknown area.
int RuleAreaItem(RuleArea area);
// The same in the choice with "Body" when withBody.
int RuleAreaItem(RuleArea area, bool withBody);
// The item of the account choice for a rule's account: 0 all accounts, n account n;
// -1 when the account no longer exists (deleted, -1, or beyond numAccounts).
int RuleAccountItem(int account, int numAccounts);

// The account choice: translate("All Accounts"), then the account names in order.
std::vector<std::string> RuleAccountChoice(const TPopMain& main,
                                           const std::function<std::string(const std::string&)>& translate);

// "&Add Rule": a rule named translate("Rule") + " " + the new rule count
// is appended, enabled and logged, every other field false, 0 or empty. Its index.
int AddRule(TPopMain& main, const std::function<std::string(const std::string&)>& translate);

// Removes rule index. The index to select afterwards: the
// rule now at index, the last one when index was the last, -1 when none is left or
// index was out of range.
int DeleteRuleAt(TPopMain& main, int index);

// Moves rule from to position to (the order in which the filter applies them). false,
// with nothing changed, when both are equal or either is out of range.
bool MoveRule(TPopMain& main, int from, int to);

// The editing side effects of the detail controls.
// A comparison is chosen: "Empty" empties the rule's text.
void SetRuleCompare(TRuleItem& rule, int item);
// "Play different wav" or "Execute File" checked or unchecked: the sound or program goes.
void SetRuleSoundChecked(TRuleItem& rule, bool checked);
void SetRuleProgramChecked(TRuleItem& rule, bool checked);
