#pragma once
// The check of one account: brings its message list up to date with the server.
#include <string>
#include <vector>

class TPopMain;
struct TCheckRun;

// Checks account n (from 1). announce: user-level check (busy notice, "Checked:" line,
// new-mail sound); false for the quiet re-check after a change on the server.
// Returns 0 when nothing was checked, -1 when the check failed or was stopped,
// otherwise the number of messages of the account after the check.
// The check has its own TCheckRun, active on main while it lasts (Stop aborts it).
int CheckAccount(TPopMain& main, int accountNum, bool announce);
// The same within run, which the caller made with the same announce and reads
// afterwards (a pass of the scheduler passes RuleSoundChosen on to the next account).
int CheckAccount(TPopMain& main, TCheckRun& run, int accountNum, bool announce);
