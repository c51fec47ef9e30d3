#pragma once
// What an account shows about its checks: the error status, the totals of its list,
// and the Stop that ends every open connection.
#include <string>

class TPopMain;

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
