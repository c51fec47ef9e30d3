/*
 * Applies the rules page's edits to TPopMain's rule collection and to the rule being edited, in
 * terms of item indexes of the page's choices. The caption lists are built once as function
 * statics, and an item's position is the matching enum value: area or comparison item n is enum
 * value n, and account item n is account n, with 0 for all accounts. Add, delete and move check
 * indexes against the collection's current Count and report the index the page should select.
 */
#include "present/RuleEditing.h"

#include <algorithm>

#include "state/PopMain.h"

const std::vector<std::string>& RuleAreaItems() {
  static const std::vector<std::string> items = {"Header", "From",        "Subject",       "To",
                                                 "CC",     "From (name)", "From (address)"};
  return items;
}

const std::vector<std::string>& RuleCompareItems() {
  static const std::vector<std::string> items = {"Contains", "Equals", "Wildcard", "Empty", "NOT Contains"};
  return items;
}

int RuleAreaItem(RuleArea area) {
  const int n = static_cast<int>(area);
  // Enum values past the end of the caption list, such as the area that has no item, give -1
  // instead of an index into the choice.
  return n >= 0 && n < static_cast<int>(RuleAreaItems().size()) ? n : -1;
}

int RuleAccountItem(int account, int numAccounts) {
  return account >= 0 && account <= numAccounts ? account : -1;
}

std::vector<std::string> RuleAccountChoice(const TPopMain& main,
                                           const std::function<std::string(const std::string&)>& translate) {
  std::vector<std::string> items = {translate("All Accounts")};
  const int n = std::min(main.Accounts.Count(), main.Accounts.Count());
  for (int i = 0; i < n; ++i) items.push_back(main.Accounts.Items(i).Name);
  return items;
}

int AddRule(TPopMain& main, const std::function<std::string(const std::string&)>& translate) {
  // NumRules may lag behind a collection filled elsewhere; the new rule is the last.
  TRuleItem& rule = main.Rules.Add();
  // The count is taken after Add, so with two rules the new one is named "Rule 3" and index 2 is
  // returned.
  rule.Name = translate("Rule") + " " + std::to_string(main.Rules.Count());
  rule.Enabled = true;
  rule.Log = true;
  return main.Rules.Count() - 1;
}

int DeleteRuleAt(TPopMain& main, int index) {
  if (index < 0 || index >= main.Rules.Count()) return -1;
  main.Rules.Delete(index);
  if (main.Rules.Count() == 0) return -1;
  // With three rules, deleting index 2 selects 1, the new last rule, and deleting index 0 selects
  // 0, the rule that moved up.
  return std::min(index, main.Rules.Count() - 1);
}

bool MoveRule(TPopMain& main, int from, int to) {
  const int n = main.Rules.Count();
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return false;
  main.Rules.Move(from, to);
  return true;
}

void SetRuleCompare(TRuleItem& rule, int item) {
  if (item < 0 || item >= static_cast<int>(RuleCompareItems().size())) return;
  // The item index is cast straight to the enum, so the order of RuleCompareItems has to match
  // RuleCompare.
  rule.Compare = static_cast<RuleCompare>(item);
  if (rule.Compare == RuleCompare::Empty) rule.Text.clear();
}

void SetRuleSoundChecked(TRuleItem& rule, bool) { rule.Wav.clear(); }
void SetRuleProgramChecked(TRuleItem& rule, bool) { rule.EXE.clear(); }
