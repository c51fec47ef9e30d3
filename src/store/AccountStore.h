#pragma once
// Accounts on disk: the account sections of the settings file, the viewed-keys files
// "Account_<n>.ids" in the data folder and the junk files "Accounts/<name>.dat" in the
// program folder. Account numbers count from 1.
#include <cstdint>
#include <string>
#include <vector>

// The password scramble and the account count are part of the settings file.
#include "store/SettingsFile.h"

class TIniFile;
class TPopMain;
struct TPaths;
struct TAccountItem;

// Fills account n (which must exist) from its section, gives it new empty ViewedIds and
// Mail, loads its viewed keys and binds its protocol.
void LoadAccount(TPopMain& main, int n);
// Makes one record for each account the settings file holds and reads each (LoadAccount).
void LoadStoredAccounts(TPopMain& main);
// Writes account n's section and "NumAccounts" in one rewrite of the settings file;
// false when the file could not be written (the error text has been shown).
bool SaveAccount(TPopMain& main, int n);
// The account section alone, for tests and tools.
void ReadAccountSection(const TIniFile& ini, int n, TAccountItem& account);
void WriteAccountSection(TIniFile& ini, int n, const TAccountItem& account);

// With "RememberViewed": replaces account n's ViewedIds with its ".ids" file, if any.
void LoadViewedIds(TPopMain& main, int n);
// With "RememberViewed": writes the ".ids" file of every account with viewed keys; the
// first failure shows its error text and stops. false on failure.
bool SaveViewedIds(TPopMain& main);
std::string ViewedIdsFileName(const TPopMain& main, int n);

// Reads account n's junk file (if any) to its end or its first broken record; each
// record goes to the front of JunkList.
void LoadJunkList(TPopMain& main, int n);
// Writes account n's JunkList (front first); an empty list removes the file. A failure
// leaves the previous file and gives false with the reason in error (nothing is shown).
bool SaveJunkList(TPopMain& main, int n, std::string* error = nullptr);
std::string JunkFileName(const TPaths& paths, const std::string& accountName);
// Renames the junk file of an account that is renamed from oldName to newName (if it
// exists). Called when the account page stores an account.
void RenameJunkFile(TPopMain& main, const std::string& oldName, const std::string& newName);

// Binds account n to the protocol named exactly as its Protocol, else to the first
// (built-in POP3) entry of the protocol table.
void BindProtocol(TPopMain& main, int n);
// Index of the protocol named exactly name (case-sensitive) in names, else 0.
int FindProtocolIndex(const std::vector<std::string>& names, const std::string& name);

// The text with every / \ : * ? " < > | removed.
std::string CleanFileName(const std::string& text);

// Colour text of the "Color" key: a standard colour's name ("clRed") or "$00BBGGRR".
std::string ColorToAccountText(uint32_t color);
// Reads a colour text (names, decimal or "$"-hex); def when unreadable or empty.
uint32_t AccountTextToColor(const std::string& text, uint32_t def = 0x808080);
