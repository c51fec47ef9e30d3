#pragma once
// The data side of the accounts page: the page's values as plain texts, filling them
// from an account, storing them back, comparing them, adding and removing the pending
// new account, and deleting an account with the renumbering of the others and of the
// rules. The Qt page (ui/AccountsPage) only moves these values in and out of widgets.
#include <cstdint>
#include <string>

class TPopMain;
struct TAccountItem;

// What the accounts page shows for one account. Ports are the texts of their fields;
// MailProgram and Sound are empty while their fields show the placeholders.
struct TAccountPageValues {
  std::string Name;
  std::string Server;
  std::string SMTPServer;
  std::string PortText = "110";
  std::string SMTPPortText = "25";
  std::string Protocol = "POP3";
  std::string Login;
  std::string Password;
  uint32_t Color = 0x0000FF;  // $00BBGGRR; red for a new account
  bool Enabled = true;
  std::string MailProgram;
  std::string Sound;
  int Interval = 2;              // minutes, 0 to 999
  std::string TLS = "starttls";  // "auto", "starttls", "implicit", "off"
  std::string SMTPSecurity = "none";
  bool SMTPAuth = false;
  // IMAP: the folder watched, what removing a message does, and push.
  std::string Folder = "INBOX";
  std::string JunkAction = "delete";  // "delete", "junk", "trash"
  bool Push = true;
  // Challenges: the most one check sends, and whose Authentication-Results header counts
  // (empty: the topmost).
  int32_t ChallengeLimit = 50;
  std::string AuthServId;
};

// A port field's text as stored: the number, or -1 when it is not a number.
int32_t PortFromText(const std::string& text);

// The page's values of an account (ShowAccountPage's data). The colour text is read
// with the page's rule: "clLime" is $00FF00, anything unreadable grey.
TAccountPageValues AccountPageValues(const TAccountItem& account);
// The values a new account starts with: enabled, the translated name "NoName", POP3 on
// port 110, SMTP port 25, red, and TLS required (STARTTLS).
TAccountPageValues NewAccountValues();

// Stores the page into account n (from 1) in memory, not in the file: renames its junk
// file to the new name (unless another account uses the old file or owns the new one), stores every field (a port that is not a number as -1), clears
// its error, binds its protocol and rebuilds the check timers.
void ApplyAccountPage(TPopMain& main, int n, const TAccountPageValues& values);
// Stores the page's values into a copy of an account, without touching anything else
// (Test Account works on such a copy).
void StoreAccountValues(const TAccountPageValues& values, TAccountItem& account);
// True when any value differs from account index + 1 (index from 0); false for an index
// outside the accounts. Ports compare as numbers (110 and 25 when not a number), texts
// exactly (letter case counts).
bool AccountPageDiffers(const TPopMain& main, int index, const TAccountPageValues& values);

// Appends the pending new account with NewAccountValues stored in it.
// Returns its number.
int AddPendingAccount(TPopMain& main);
// Removes the last account (the pending one).
void RemovePendingAccount(TPopMain& main);

// Deletes account n (from 1) after asking: refuses the only account ("Cannot delete last
// Account") and any deletion while a check, deletion or preview runs; asks "Delete
// Account: <name> ?", and whether its archived junk e-mails go too (when it has any and
// no other account shares its name). Refused while another program on the folder
// checks. Then removes it, writes every remaining account under its new number, erases
// the section no longer used, removes its numbered files (viewed keys, listing) and
// moves those of later accounts down, removes its junk list and check journal (not while
// another account has its name), refills the rules page's account choice, unbinds the
// rules of the deleted account (-1), moves the rules of later accounts down by one,
// saves the rules and rebuilds the check timers. True when the account was deleted.
bool DeleteAccount(TPopMain& main, int n);
