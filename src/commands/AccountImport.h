#pragma once
// Importing the POP3 accounts of Thunderbird and Evolution into the accounts: the
// import wizard's last page and "tarnwell-cli import-accounts" both run this.
// New accounts take server, port, login, connection security and the outgoing server
// from the source, never a password; they are stored disabled, because an account
// without its password could only fail its checks. An account that is already present
// (same server, port and login) is not added again.
#include <functional>
#include <string>
#include <vector>

#include "store/ImportSources.h"

class TPopMain;

// Both: Thunderbird and Evolution (the programs whose files are read). Goa: the mail
// accounts of GNOME Online Accounts, imported as IMAP accounts that ask that service
// for their token or password at each login (enabled at once: nothing is missing).
enum class TImportFrom { Thunderbird, Evolution, Both, Goa };

struct TImportRequest {
  TImportFrom From = TImportFrom::Both;
  bool DefaultOnly = false;  // only each source's default account
  // Where to read; empty: the desktop's own (the default Thunderbird profile,
  // Evolution's sources folder). A Thunderbird folder may be the profile itself or a
  // folder holding profiles.ini.
  std::string ThunderbirdFolder;
  std::string EvolutionFolder;
};

// What became of one account of a source.
struct TImportLine {
  TImportCandidate Account;
  bool Imported = false;
  int Number = 0;      // the new account's number, or the present account it repeats
  std::string Name;    // the name it was given (imported ones)
  std::string Reason;  // why it was skipped
};

struct TImportResult {
  std::vector<TImportLine> Lines;
  std::vector<std::string> Notes;  // sources that were not found and were left out
  int Imported = 0;
  int Skipped = 0;  // with the unsaved ones
  int Unsaved = 0;  // skipped because the settings file could not be written (a full disk)
};

// Reads the chosen sources into candidates. A chosen source that is not there is left
// out with a note when both are chosen; it is an error when it is the only one chosen,
// or when neither is there. A source that is there but cannot be read is an error.
// false with the reason in error; nothing has been changed then.
bool ReadImportSources(const TImportRequest& request, std::vector<TImportCandidate>& candidates,
                       std::vector<std::string>& notes, std::string& error);

// Called after each candidate: done of total handled, imported so far.
using TImportProgress = std::function<void(int done, int total, int imported)>;

// Adds the candidates (with defaultOnly, each source's default alone: the one marked
// default, else its first POP3 account) to the accounts
// and saves each one at once; lines say what became of each. The window is told of
// the new accounts (tabs, the rules page's choice, the tray) and the check timers are
// rebuilt. Refused (false, nothing done) while a check, deletion or preview runs.
bool ImportAccounts(TPopMain& main, const std::vector<TImportCandidate>& candidates, bool defaultOnly,
                    TImportResult& result, const TImportProgress& progress = {});

// The short description of a line, as the command line prints it:
// "imported: Name (login@server:port, TLS starttls) from Thunderbird" or
// "skipped: Name: reason".
std::string DescribeImportLine(const TImportLine& line);
