#pragma once
// Importing contacts onto the allow list (or the block list): reading vCard files and
// Thunderbird address books, and putting every address on the list at most once.
#include <functional>
#include <string>
#include <vector>

#include "model/Contact.h"

class TAddressList;

enum class TContactSourceKind { VCardFile, Thunderbird };

struct TContactSource {
  TContactSourceKind Kind = TContactSourceKind::VCardFile;
  // The vCard file, or the Thunderbird profile folder (empty: the default profile).
  std::string Path;
};

struct TSourceContacts {
  // The contacts read, also those read before an error.
  std::vector<TContact> Contacts;
  // Empty when the source was read whole; otherwise a sentence naming the file.
  std::string Error;
};

// What an import did.
struct TImportCounts {
  int Read = 0;      // contacts read
  int Imported = 0;  // contacts with at least one address (each counts once)
  int Added = 0;     // addresses put on the list
  int Present = 0;   // addresses already on it (in any letter case)
  int Skipped = 0;   // values that are not a plain address (no "@", blanks, wildcards)
};

// Reads one source; never throws. A Thunderbird profile is read book after book
// (ThunderbirdAddressBooks); the contacts of the books before a failing one are kept.
TSourceContacts ReadContactSource(const TContactSource& source);

// False for a value that must not become a list entry: one that is not a plain
// "local@domain" address (a blank, no "@" or more than one, a domain that is not a host
// name: "bob at nowhere", "Bob <bob@example.org>"), one holding "*" or "?" (it would be
// a pattern matching other senders) or a control character (it would break the
// one-entry-per-line list file).
bool IsImportableAddress(const std::string& address);

// AddToList for every importable address of contacts, counting into counts. afterEach
// runs after each contact with the number of contacts done so far (for a progress bar);
// when it returns false the import stops there. Returns false when it was stopped.
bool AddContacts(TAddressList& list, const std::vector<TContact>& contacts, TImportCounts& counts,
                 const std::function<bool(int)>& afterEach = {});
