/*
 * Reads contacts from a vCard file or from every address book of a Thunderbird profile, and adds
 * their e-mail addresses to an address list. ReadContactSource picks the reader; each reader
 * returns what it could read together with an error text, so a partial result can come with an
 * error. AddContacts filters addresses through IsImportableAddress, adds the rest with AddToList
 * and keeps running counts in the caller's TImportCounts.
 */
#include "commands/ContactImport.h"

#include <cctype>
#include <stdexcept>

#include "base/RegularFile.h"
#include "model/VCard.h"
#include "platform/MailProfiles.h"
#include "platform/ThunderbirdAddressBook.h"
#include "store/Lists.h"

namespace {

TSourceContacts ReadVCardFile(const std::string& file) {
  TSourceContacts result;
  std::string text;
  std::string why;
  // A file that cannot be read gives no contacts, only an error naming the file and the reason.
  if (!ReadRegularFile(file, text, &why)) {
    result.Error = file + ": the file cannot be read (" + why + ")";
    return result;
  }
  // Contacts parsed before an error are kept, with the error prefixed by the file's path.
  TVCardResult parsed = ParseVCards(text);
  result.Contacts = std::move(parsed.Contacts);
  if (!parsed.Error.empty()) result.Error = file + ": " + parsed.Error;
  return result;
}

TSourceContacts ReadThunderbird(const std::string& profileFolder) {
  TSourceContacts result;
  // An empty path searches for the profile; finding none is an error.
  const std::string folder = profileFolder.empty() ? FindThunderbirdProfile() : profileFolder;
  if (folder.empty()) {
    result.Error = "No Thunderbird profile was found.";
    return result;
  }
  const std::vector<std::string> books = ThunderbirdAddressBooks(folder);
  if (books.empty()) {
    result.Error = folder + ": no Thunderbird address book (abook.sqlite) in this folder";
    return result;
  }
  for (const std::string& book : books) {
    // The first book that throws ends the reading; contacts from the books before it stay in the
    // result along with the error.
    try {
      std::vector<TContact> contacts = ReadThunderbirdAddressBook(book);
      result.Contacts.insert(result.Contacts.end(), contacts.begin(), contacts.end());
    } catch (const std::exception& e) {
      result.Error = e.what();
      break;
    }
  }
  return result;
}

}  // namespace

TSourceContacts ReadContactSource(const TContactSource& source) {
  // Any kind other than Thunderbird is read as a vCard file.
  if (source.Kind == TContactSourceKind::Thunderbird) return ReadThunderbird(source.Path);
  return ReadVCardFile(source.Path);
}

bool IsImportableAddress(const std::string& address) {
  // local@domain: one "@" with text on both sides, no blank anywhere (an address book's
  // "bob at example.org" or "Bob <bob@example.org>" is not an address).
  const size_t at = address.find('@');
  if (at == 0 || at == std::string::npos || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string::npos) return false;
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F || c == '*' || c == '?' || c == '<' || c == '>' || c == ',' || c == ';')
      return false;
  // The domain: labels of letters, digits and hyphens (any non-ASCII letter of an
  // international name too) between single dots.
  const std::string domain = address.substr(at + 1);
  // The checks above leave a non-empty domain, so front() and back() are safe; "bob@.org" and
  // "bob@a..org" fail here.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos) return false;
  for (unsigned char c : domain)
    if (c < 0x80 && !std::isalnum(c) && c != '-' && c != '.') return false;
  return true;
}

bool AddContacts(TAddressList& list, const std::vector<TContact>& contacts, TImportCounts& counts,
                 const std::function<bool(int)>& afterEach) {
  int done = 0;
  for (const TContact& contact : contacts) {
    // counts are added to, not reset: Read and Imported count contacts (Imported only those with
    // an acceptable address), Skipped, Added and Present count addresses.
    ++counts.Read;
    bool any = false;
    for (const std::string& address : contact.Emails) {
      if (!IsImportableAddress(address)) {
        ++counts.Skipped;
        continue;
      }
      any = true;
      // A false from AddToList is counted as an address already on the list.
      if (AddToList(list, address))
        ++counts.Added;
      else
        ++counts.Present;
    }
    if (any) ++counts.Imported;
    ++done;
    // afterEach gets the number of contacts handled so far; false stops at once and is returned,
    // with the counts kept up to that contact.
    if (afterEach && !afterEach(done)) return false;
  }
  return true;
}
