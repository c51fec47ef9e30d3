#include "commands/AccountMove.h"

#include <vector>

#include "check/CheckScheduler.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/RuleStore.h"

bool MoveAccount(TPopMain& main, int from, int to) {
  // A check or deletion waiting on the network refers to its account by number.
  if (main.Run.Busy.Any()) return false;
  const int count = main.Accounts.Count();
  if (from == to || from < 1 || to < 1 || from > count || to > count) return false;
  for (int n = 1; n <= count; ++n) main.Account(n).OldPosition = n;
  main.Accounts.Move(from - 1, to - 1);
  // New number of each old position.
  std::vector<int> newNumber(count + 1, 0);
  for (int n = 1; n <= count; ++n) newNumber[main.Account(n).OldPosition] = n;
  for (int k = 0; k < main.Rules.Count(); ++k) {
    TRuleItem& rule = main.Rules.Items(k);
    if (rule.Account > 0 && rule.Account <= count) rule.Account = newNumber[rule.Account];
  }
  SetupAccountTimers(main);
  for (int n = 1; n <= count; ++n) SaveAccount(main, n);
  SaveRules(main);
  return true;
}
