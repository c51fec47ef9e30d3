// Thunderbird address books made with the sqlite3 tool from Thunderbird's schema, read
// as the import reads them: strictly read-only, never blocked by a running Thunderbird.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestPaths.h"
#include "commands/ContactImport.h"
#include "model/AddressList.h"
#include "platform/ThunderbirdAddressBook.h"

namespace {

// The tables of Thunderbird's address book files.
const char* const Schema =
    "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);\n"
    "CREATE TABLE lists (uid TEXT PRIMARY KEY, localId INTEGER, name TEXT, nickName TEXT, description "
    "TEXT);\n"
    "CREATE TABLE list_cards (list TEXT, card TEXT, PRIMARY KEY(list, card));\n";

// Makes an SQLite file at path by running the sqlite3 tool on sql.
void MakeDatabase(const std::string& path, const std::string& sql) {
  // The SQL goes through a script file beside the database. The script is removed afterwards so
  // only the database stays in the folder, which the file count in the first test relies on.
  const std::string script = path + ".sql";
  testsupport::WriteFile(script, sql);
  const std::string command = "sqlite3 '" + path + "' < '" + script + "'";
  // A fatal assertion in a void helper returns from the helper only, so on failure the script is
  // left behind and the test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove(script);
}

std::string Card(const std::string& card, const std::string& name, const std::string& value) {
  // Values are placed inside single quotes as they are, so they must not hold a quote themselves.
  return "INSERT INTO properties VALUES ('" + card + "', '" + name + "', '" + value + "');\n";
}

// A profile folder whose name holds the characters a URI gives a meaning to.
class ThunderbirdBooks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "sqlite3 is not installed";
    // The folder name carries ?, =, &, # and %, which a reader that put the path into an SQLite
    // URI unencoded would misread.
    Profile = Dir.File("x.default?mode=rwc&immutable=0#50%/");
    std::filesystem::create_directories(Profile);
    // c1 has two addresses, c2 none, and c3 repeats c1's first address in other case. c4's second
    // address is only in its _vCard property.
    MakeDatabase(Profile + "abook.sqlite", std::string(Schema) + Card("c1", "DisplayName", "Anna Berg") +
                                               Card("c1", "PrimaryEmail", "anna@example.org") +
                                               Card("c1", "SecondEmail", "anna.berg@example.org") +
                                               Card("c2", "DisplayName", "No Address") +
                                               Card("c3", "PrimaryEmail", "ANNA@Example.org") +
                                               Card("c4", "PrimaryEmail", "tom@example.org") +
                                               Card("c4", "_vCard",
                                                    "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;PREF=1:tom@example."
                                                    "org\r\nEMAIL:tom.ellis@example.org\r\n"
                                                    "END:VCARD\r\n") +
                                               "INSERT INTO lists VALUES ('l1', 1, 'Friends', '', '');\n");
    // A second book with one card shows that every book of the profile is read.
    MakeDatabase(Profile + "history.sqlite",
                 std::string(Schema) + Card("h1", "PrimaryEmail", "shop@example.org"));
  }

  testsupport::TempDir Dir;
  std::string Profile;
};

TEST_F(ThunderbirdBooks, EveryCardCountsOnceAndEveryAddressGoesOnTheListOnce) {
  // Both books of the profile are found, abook.sqlite first.
  EXPECT_EQ(ThunderbirdAddressBooks(Profile),
            (std::vector<std::string>{Profile + "abook.sqlite", Profile + "history.sqlite"}));
  const TSourceContacts read = ReadContactSource({TContactSourceKind::Thunderbird, Profile});
  ASSERT_EQ(read.Error, "");
  TAddressList allow;
  TImportCounts counts;
  AddContacts(allow, read.Contacts, counts);
  EXPECT_EQ(allow.Entries(),
            (std::vector<std::string>{"anna@example.org", "anna.berg@example.org", "tom@example.org",
                                      "tom.ellis@example.org", "shop@example.org"}));
  EXPECT_EQ(counts.Read, 5);
  EXPECT_EQ(counts.Imported, 4);
  EXPECT_EQ(counts.Added, 5);
  EXPECT_EQ(counts.Present, 1);
  // Nothing was written beside the books: no journal, no lock file, no new database.
  size_t files = 0;
  // Only regular files are counted. The two books make 2, and any file the read had left behind
  // would raise it.
  for (const auto& e : std::filesystem::directory_iterator(Profile)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(ThunderbirdBooks, ABookLockedByARunningThunderbirdIsStillRead) {
  // Thunderbird holds the book in the middle of a write transaction.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((Profile + "abook.sqlite").c_str(), &db), SQLITE_OK);
  // BEGIN EXCLUSIVE holds the exclusive lock with an uncommitted insert, as a writer in
  // mid-transaction would.
  ASSERT_EQ(
      sqlite3_exec(
          db, "BEGIN EXCLUSIVE; INSERT INTO properties VALUES ('c9', 'PrimaryEmail', 'late@example.org');",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  // The read neither waits nor fails on the lock. It returns the four committed cards of
  // abook.sqlite, c2 included.
  const std::vector<TContact> contacts = ReadThunderbirdAddressBook(Profile + "abook.sqlite");
  EXPECT_EQ(contacts.size(), 4u);  // the committed cards, without the unfinished one
  // The transaction still commits afterwards, so the read left the writer's transaction intact.
  EXPECT_EQ(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(ThunderbirdBooks, ChangesStillInTheWriteAheadLogOfARunningThunderbirdAreRead) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((Profile + "abook.sqlite").c_str(), &db), SQLITE_OK);
  // WAL mode with automatic checkpoints off keeps the new card only in the -wal file. db stays
  // open until the end, so the log remains beside the book.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "INSERT INTO properties VALUES ('c9', 'PrimaryEmail', 'new@example.org');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Both files are copied before the read, to prove afterwards that it changed neither.
  const std::string before = testsupport::ReadFile(Profile + "abook.sqlite");
  const std::string log = testsupport::ReadFile(Profile + "abook.sqlite-wal");
  ASSERT_FALSE(log.empty());
  const std::vector<TContact> contacts = ReadThunderbirdAddressBook(Profile + "abook.sqlite");
  ASSERT_EQ(contacts.size(), 5u);
  // The card from the log comes last, after the four cards in the main file.
  EXPECT_EQ(contacts.back().Emails, std::vector<std::string>{"new@example.org"});
  // Thunderbird's files are as they were.
  EXPECT_EQ(testsupport::ReadFile(Profile + "abook.sqlite"), before);
  EXPECT_EQ(testsupport::ReadFile(Profile + "abook.sqlite-wal"), log);
  sqlite3_close(db);
}

TEST_F(ThunderbirdBooks, BrokenBooksAreNamedAndTheBooksBeforeThemKept) {
  // The file holds plain text, not a database.
  testsupport::WriteFile(Profile + "abook-1.sqlite",
                         "this is not a database, only text that is long enough\n");
  TSourceContacts read = ReadContactSource({TContactSourceKind::Thunderbird, Profile});
  // rfind at position 0 tests that the error starts with the book's path and a colon.
  EXPECT_EQ(read.Error.rfind(Profile + "abook-1.sqlite: ", 0), 0u) << read.Error;
  // The four cards of abook.sqlite are kept, and history.sqlite's card is not among them, so the
  // read did not go past the broken book.
  EXPECT_EQ(read.Contacts.size(), 4u);  // abook.sqlite was read before

  std::filesystem::remove(Profile + "abook-1.sqlite");
  // A real SQLite file whose tables lack the properties schema gets a different error.
  MakeDatabase(Profile + "abook-1.sqlite", "CREATE TABLE cards (id TEXT, email TEXT);\n");
  read = ReadContactSource({TContactSourceKind::Thunderbird, Profile});
  EXPECT_NE(read.Error.find("abook-1.sqlite: not a Thunderbird address book (unknown schema)"),
            std::string::npos)
      << read.Error;

  // A folder that does not exist has no book to read.
  read = ReadContactSource({TContactSourceKind::Thunderbird, Dir.File("empty-profile")});
  EXPECT_NE(read.Error.find("no Thunderbird address book"), std::string::npos) << read.Error;
}

TEST(ThunderbirdUri, EveryByteThatMeansSomethingInAUriIsEncoded) {
  // Space, ?, =, # and % are percent-encoded and slashes stay; the query opens the file read-only
  // and immutable.
  EXPECT_EQ(ReadOnlySqliteUri("/home/a b/x?mode=rw#1%/abook.sqlite"),
            "file:/home/a%20b/x%3Fmode%3Drw%231%25/abook.sqlite?mode=ro&immutable=1");
}

TEST(ThunderbirdSource, AnEmptyBookImportsNothingWithoutAnError) {
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "sqlite3 is not installed";
  testsupport::TempDir dir;
  // A book with the tables but no rows gives no contacts and no error.
  MakeDatabase(dir.File("abook.sqlite"), Schema);
  const TSourceContacts read = ReadContactSource({TContactSourceKind::Thunderbird, dir.Path()});
  EXPECT_EQ(read.Error, "");
  EXPECT_TRUE(read.Contacts.empty());
}

}  // namespace
