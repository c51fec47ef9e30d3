/*
 * Runs import-contacts. ParseArgs turns the arguments into a list of sources, the choice of list
 * and at most one data folder. ContactsCommand reads every source before touching any state, then
 * loads options and lists headlessly, adds the addresses to one list, saves, and prints the counts
 * AddContacts filled in. Exit 2 means bad arguments; exit 1 means a source could not be read or
 * loading, adding or saving threw.
 */
#include "cli/ContactsCommand.h"

#include <exception>
#include <ostream>

#include "cli/HeadlessInterface.h"
#include "commands/ContactImport.h"
#include "state/PopMain.h"
#include "store/Lists.h"
#include "store/SettingsStore.h"

const char* const ContactsUsage =
    "  tarnwell-cli import-contacts [--vcard FILE]... [--thunderbird[=PROFILE_DIR]] [--block]\n"
    "                               [DATAFOLDER]\n"
    "Adds the addresses of vCard files and of Thunderbird's address books to the allow list\n"
    "(--block: the block list) and saves the lists. Exit 1, nothing saved, when a source\n"
    "cannot be read.\n";

namespace {

struct TContactsOptions {
  std::vector<TContactSource> Sources;
  bool Block = false;
  std::vector<std::string> Params;
};

bool ParseArgs(const std::vector<std::string>& args, TContactsOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "--vcard" as the last argument falls through to the dash test and is rejected; "--vcard="
    // with nothing after it is rejected too, since its length must exceed 8.
    if (a == "--vcard" && i + 1 < args.size()) {
      o.Sources.push_back({TContactSourceKind::VCardFile, args[++i]});
    } else if (a.rfind("--vcard=", 0) == 0 && a.size() > 8) {
      o.Sources.push_back({TContactSourceKind::VCardFile, a.substr(8)});
    } else if (a == "--thunderbird") {
      o.Sources.push_back({TContactSourceKind::Thunderbird, ""});
    } else if (a.rfind("--thunderbird=", 0) == 0 && a.size() > 14) {
      o.Sources.push_back({TContactSourceKind::Thunderbird, a.substr(14)});
    } else if (a == "--block") {
      o.Block = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.Params.empty()) {
      o.Params.push_back(a);
    } else {
      return false;
    }
  }
  // At least one source is required, so --block on its own is a usage error.
  return !o.Sources.empty();
}

}  // namespace

int ContactsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TContactsOptions o;
  if (!ParseArgs(args, o)) {
    err << "Usage:\n" << ContactsUsage;
    return 2;
  }

  // Every source is read before anything changes: one that fails leaves the lists as
  // they were.
  std::vector<TContact> contacts;
  for (const TContactSource& source : o.Sources) {
    TSourceContacts read = ReadContactSource(source);
    if (!read.Error.empty()) {
      err << "tarnwell-cli: " << read.Error << "\nNothing was imported.\n";
      return 1;
    }
    contacts.insert(contacts.end(), read.Contacts.begin(), read.Contacts.end());
  }

  THeadlessInterface ui(err);
  TPopMain main(ui);
  // Set once main exists, so connection error lines can name the account.
  ui.SetMain(&main);
  main.Run.Params = o.Params;
  TImportCounts counts;
  // An exception from loading, adding or saving ends with exit 1 and no counts are printed.
  try {
    main.SetupFolders();
    LoadOptions(main);
    LoadLists(main);
    AddContacts(o.Block ? main.Lists.Block : main.Lists.Allow, contacts, counts);
    SaveLists(main);
  } catch (const std::exception& e) {
    err << "tarnwell-cli: " << e.what() << "\n";
    return 1;
  }
  const char* list = o.Block ? "block" : "allow";
  out << "Contacts read: " << counts.Read << "\n"
      << "Contacts imported: " << counts.Imported << "\n"
      << "Addresses added to the " << list << " list: " << counts.Added << "\n"
      << "Addresses already on the " << list << " list: " << counts.Present << "\n";
  // Printed only when AddContacts skipped some value.
  if (counts.Skipped > 0) out << "Values skipped (not a plain address): " << counts.Skipped << "\n";
  return 0;
}
