#pragma once
// What an account leaves on disk besides its settings section, and its removal when
// the account is deleted: the files kept by number ("Account_<n>.ids", the listing
// "Account_<n>.list"), the files kept by name (the junk list "Accounts/<name>.dat", the
// check journal) and the archive copies its junk list names.
#include <string>
#include <vector>

class TPopMain;

// The files kept for account number n, in the order they are moved.
std::vector<std::string> AccountNumberFiles(const TPopMain& main, int n);

// After account n of count accounts was taken out of the collection: n's numbered
// files are removed and those of n+1 .. count move down one number, so each account
// keeps its own. A file that cannot be moved is removed rather than left where the
// next account would read it as its own. False with error when anything failed.
bool RenumberAccountFiles(const TPopMain& main, int n, int count, std::string* error);

// After the accounts were reordered (newNumber[old] is the new number of the account that
// had number old, for old 1 .. count): each account's numbered files move with it. A file
// that cannot be moved is removed rather than left for another account. False with error
// when anything failed.
bool MoveAccountNumberFiles(const TPopMain& main, const std::vector<int>& newNumber, std::string* error);

// The account section [Account<n>] is erased from the settings file (the last one, no
// longer counted once an account is deleted: no password or server of a deleted
// account stays behind). False with error when the file cannot be written.
bool EraseAccountSection(const TPopMain& main, int n, std::string* error);

// Removes the junk list and the check journal kept under accountName, and, with
// archives, the archive copies the junk list named (only names the junk folder
// holds). Nothing is removed while another account has the same file name: the files
// are that account's too. False with error when anything could not be removed.
bool RemoveAccountNameFiles(TPopMain& main, const std::string& accountName,
                            const std::vector<std::string>& archives, std::string* error);
