#include "platform/ThunderbirdAddressBook.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>

#include "base/RegularFile.h"
#include "model/VCard.h"
#include "platform/PrivateTempFolder.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct TCloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct TFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using TDb = std::unique_ptr<sqlite3, TCloseDb>;
using TStatement = std::unique_ptr<sqlite3_stmt, TFinalize>;

[[noreturn]] void Fail(const std::string& file, const std::string& why) {
  throw std::runtime_error(file + ": " + why);
}

TStatement Prepare(sqlite3* db, const std::string& file, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    Fail(file, why);
  }
  return TStatement(st);
}

std::string ColumnText(sqlite3_stmt* st, int column) {
  const unsigned char* text = sqlite3_column_text(st, column);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st, column))
              : std::string();
}

// The table "properties" with the columns card, name and value, as Thunderbird writes it.
void CheckSchema(sqlite3* db, const std::string& file) {
  TStatement st = Prepare(db, file, "SELECT name FROM pragma_table_info('properties')");
  std::set<std::string> columns;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) columns.insert(ColumnText(st.get(), 0));
  if (rc != SQLITE_DONE) Fail(file, sqlite3_errmsg(db));
  for (const char* needed : {"card", "name", "value"})
    if (!columns.count(needed)) Fail(file, "not a Thunderbird address book (unknown schema)");
}

}  // namespace

std::vector<std::string> ThunderbirdAddressBooks(const std::string& profileFolder) {
  std::string folder = profileFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<std::string> books;
  if (IsFile(folder + "abook.sqlite")) books.push_back(folder + "abook.sqlite");
  std::vector<std::string> more;
  std::error_code ec;
  static const std::regex numbered(R"(abook-[0-9]+\.sqlite)");
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, numbered) && IsFile(folder + name)) more.push_back(folder + name);
  }
  std::sort(more.begin(), more.end());
  books.insert(books.end(), more.begin(), more.end());
  if (IsFile(folder + "history.sqlite")) books.push_back(folder + "history.sqlite");
  return books;
}

std::string SqliteFileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::string ReadOnlySqliteUri(const std::string& path) {
  return SqliteFileUri(path) + "?mode=ro&immutable=1";
}

namespace {

// Opens uri and reads the contacts; file names the book in errors.
std::vector<TContact> ReadOpened(const std::string& uri, int flags, const std::string& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, flags | SQLITE_OPEN_URI, nullptr);
  TDb db(raw);
  if (rc != SQLITE_OK) Fail(file, raw ? sqlite3_errmsg(raw) : "the file cannot be opened");
  sqlite3_busy_timeout(db.get(), 2000);
  CheckSchema(db.get(), file);

  std::vector<TContact> contacts;
  TStatement st =
      Prepare(db.get(), file,
              "SELECT card, name, value FROM properties "
              "WHERE card IS NOT NULL ORDER BY card, name = '_vCard', name <> 'PrimaryEmail', rowid");
  std::string card;
  bool first = true;
  int step;
  while ((step = sqlite3_step(st.get())) == SQLITE_ROW) {
    const std::string thisCard = ColumnText(st.get(), 0);
    if (first || thisCard != card) contacts.emplace_back();
    first = false;
    card = thisCard;
    const std::string name = ColumnText(st.get(), 1);
    const std::string value = ColumnText(st.get(), 2);
    if (name == "PrimaryEmail" || name == "SecondEmail") {
      AddContactEmail(contacts.back(), value);
    } else if (name == "_vCard") {
      // Newer versions keep the whole card, with any further addresses, as a vCard.
      for (const TContact& c : ParseVCards(value).Contacts)
        for (const std::string& e : c.Emails) AddContactEmail(contacts.back(), e);
    }
  }
  if (step != SQLITE_DONE) Fail(file, sqlite3_errmsg(db.get()));
  return contacts;
}

// The largest book (and log) copied: a larger one is read in place, without the
// changes its log still holds.
constexpr size_t kBookCopyCap = 256u * 1024 * 1024;

// A book in write-ahead-log mode whose log still holds changes: the immutable read
// would miss them, so the book and its log are copied to a private folder and the copy
// is opened (SQLite applies the log to it there). The book itself is never opened.
bool ReadCopyWithLog(const std::string& file, std::vector<TContact>& contacts) {
  struct stat st {};
  if (stat((file + "-wal").c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  std::string book, log;
  if (!ReadRegularFile(file, book, nullptr, kBookCopyCap) ||
      !ReadRegularFile(file + "-wal", log, nullptr, kBookCopyCap))
    return false;
  TPrivateTempFolder folder;
  const std::string copy = folder.WriteFile("book.sqlite", book);
  if (copy.empty() || folder.WriteFile("book.sqlite-wal", log) != copy + "-wal") return false;
  try {
    contacts = ReadOpened(SqliteFileUri(copy), SQLITE_OPEN_READWRITE, file);
    return true;
  } catch (const std::exception&) {
    return false;  // a copy taken in the middle of a write: read the book itself
  }
}

}  // namespace

std::vector<TContact> ReadThunderbirdAddressBook(const std::string& file) {
  if (!IsFile(file) || access(file.c_str(), R_OK) != 0) Fail(file, "the file cannot be read");
  std::vector<TContact> contacts;
  if (ReadCopyWithLog(file, contacts)) return contacts;
  return ReadOpened(ReadOnlySqliteUri(file), SQLITE_OPEN_READONLY, file);
}
