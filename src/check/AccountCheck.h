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

// Fills list with the server's unique-id listing ("number uid" lines). False when the
// server gives none (the account then stops asking) or on any error.
bool FetchUIDList(TPopMain& main, int accountNum, std::vector<std::string>& list);

// The server's unique id of message msgNum now, or "Error" and a random number that
// matches no stored id when it cannot be had.
std::string GetMessageUID(TPopMain& main, int accountNum, int msgNum);

// Recomputes PreviousKeys, TotalSize and IgnoredCount of the account.
void UpdateAccountTotals(TPopMain& main, int accountNum);

// Records an error in the account's Status and Error and, unless quiet, shows it
// (a balloon while the window is in the tray, a dialog otherwise). caption is
// translated here; message is shown trimmed.
void ReportAccountError(TPopMain& main, int accountNum, const std::string& caption, bool quiet,
                        const std::string& message);

// Stop and disconnect: closes every open connection and ends the running check (its
// run is marked aborted).
void StopChecking(TPopMain& main);

// The account whose messages the list shows; 0 when no tab is selected.
int ShownAccount(TPopMain& main);
