/*
 * Tests of address lists and their files. The first group checks matching: InList, the indexed
 * Match and the linear MatchLinear must agree, in a table of wildcard, case and byte cases and on
 * random input. Then AddToList, the sorted state, and loading, saving, reverting and merging the
 * list files through the fixture's Main. The last tests run two program states, or two forked
 * processes, on one data folder and check that saves merge with what another writer put there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "FilterFixture.h"
#include "base/FileLayer.h"
#include "store/Lists.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
// Plain state: entries kept in the order given, repeats included.
TAddressList ListOf(std::initializer_list<const char*> entries) {
  TAddressList l;
  for (auto e : entries) l.Add(e);
  return l;
}
}  // namespace

// `*` and `?` are wildcards, only ASCII letters fold case, and `*@example.org` does not reach
// subdomains. Each case is asked of InList and of MatchLinear, which must give the same answer.
TEST(InList, AnswersLikeWildcardMatchOverEveryEntry) {
  struct Case {
    std::vector<const char*> entries;
    const char* address;
    bool expected;
  } cases[] = {
      {{"example.org"}, "bob@example.org", false},  // only the domain part
      {{"*@example.org"}, "bob@example.org", true},
      {{"*@example.org"}, "bob@EXAMPLE.ORG", true},
      {{"*@example.org"}, "bob@sub.example.org", false},
      {{"*@example.org"}, "a@b@example.org", true},  // any "@" may start the domain
      {{"*@"}, "bob@", true},
      {{"Bob@Example.org"}, "bob@example.org", true},  // plain, other letter case
      {{"b?b@example.org"}, "bib@example.org", true},
      {{"*"}, "", true},
      {{""}, "", true},  // a blank entry: only the empty address
      {{""}, "bob@example.org", false},
      {{"*@example.org"}, "", false},
      {{"\xC3\xA9ve@example.org"}, "\xC3\x89VE@example.org", false},  // é and É: only a-z fold
      {{"\xC3\xA9ve@example.org"}, "\xC3\xA9VE@EXAMPLE.ORG", true},
      {{"*@ex*.org"}, "bob@exa.org", true},
      {{"*@*"}, "bob@x", true},
      {{"*bob@example.org"}, "bigbob@example.org", true},
      {{"*@example.org"}, "*@EXAMPLE.ORG", true},
      {{"x@y", "*@z.org", "q*"}, "quux@other", true},
      {{"x@y", "*@z.org", "q*"}, "a@z.org", true},
      {{"x@y", "*@z.org", "q*"}, "none@none", false},
      {{"*@*\xB5.de"}, "x@h\xB5.de", true},  // invalid UTF-8 byte: one character
  };
  for (const auto& c : cases) {
    // A fresh list per case, so no entry carries over.
    TAddressList list;
    for (auto e : c.entries) list.Add(e);
    EXPECT_EQ(InList(list, c.address), c.expected) << c.address;
    EXPECT_EQ(list.MatchLinear(c.address), c.expected) << c.address;
  }
}

TEST(InList, IndexedAndLinearAgreeOnRandomListsAndAddresses) {
  // Fixed seed 7, so a failing address reproduces on every run.
  std::mt19937 rng(7);
  // Stray continuation bytes and a cut sequence too: raw 8-bit headers reach the lists.
  const std::string alphabet = "abAB@.*?\xC3\xA9\xB0\xB5\xC3";
  auto word = [&](int maxLen) {
    std::string s;
    // Lengths run from 0 to maxLen inclusive, so empty entries and addresses occur.
    const int n = rng() % (maxLen + 1);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    TAddressList list;
    const int entries = rng() % 6;
    // About one entry in three is a `*@` domain pattern, the shape used in the table above.
    for (int i = 0; i < entries; ++i) list.Add(rng() % 3 == 0 ? "*@" + word(4) : word(6));
    for (int k = 0; k < 20; ++k) {
      const std::string address = word(8);
      ASSERT_EQ(list.Match(address), list.MatchLinear(address)) << "address " << address;
    }
  }
}

// AddToList returns false and adds nothing when a plain entry equals the address ignoring case.
TEST(AddToList, SkipsAnEntryEqualIgnoringCaseWithoutWildcards) {
  TAddressList list = ListOf({"*@example.org", "Bob@x.org"});
  EXPECT_FALSE(AddToList(list, "bob@X.ORG"));
  EXPECT_TRUE(AddToList(list, "carol@example.org"));  // a pattern is no equal entry
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"*@example.org", "Bob@x.org", "carol@example.org"}));
}

// SetSorted sorts and keeps the first of case-equal entries, so Amy@x survives and amy@X goes.
// After that, Add refuses a case-duplicate and Assign drops them as well.
TEST(AddressList, SortedStateKeepsOrderAndDropsCaseDuplicates) {
  TAddressList list = ListOf({"zed@x", "Amy@x", "amy@X", "bob@x"});
  EXPECT_EQ(list.Count(), 4);  // plain state keeps repeats
  list.SetSorted();
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"Amy@x", "bob@x", "zed@x"}));
  EXPECT_FALSE(list.Add("BOB@x"));
  EXPECT_TRUE(list.Add("carl@x"));
  list.Assign({"yy@x", "AA@x", "aa@x"});  // the memo's lines after the sorted state began
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"AA@x", "yy@x"}));
  EXPECT_TRUE(InList(list, "aa@X"));
}

class ListFiles : public FilterFixture {};

// CRLF, LF and lone CR all end a line, and a blank line stays an entry. Saving writes CRLF after
// every line, the last included, and an empty block list creates no file.
TEST_F(ListFiles, ReadLinesAsTheyAreAndWriteThemWithCrLf) {
  WriteFile(AllowListFileName(Main.Paths), "a@x\r\n\r\nb@x\nc@x\rd@x");
  LoadLists(Main);
  EXPECT_EQ(Main.Lists.Allow.Entries(), (std::vector<std::string>{"a@x", "", "b@x", "c@x", "d@x"}));
  EXPECT_EQ(Main.Lists.Block.Count(), 0);  // missing file: empty list
  EXPECT_TRUE(SaveLists(Main));
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "a@x\r\n\r\nb@x\r\nc@x\r\nd@x\r\n");
  EXPECT_FALSE(std::filesystem::exists(BlockListFileName(Main.Paths)));
  EXPECT_EQ(UI.Count("Changed Lists"), 1);
}

// Clearing a list and saving removes its file instead of leaving an empty one, and resets Unsaved.
TEST_F(ListFiles, SavingAnEmptiedListDeletesItsFile) {
  WriteFile(AllowListFileName(Main.Paths), "a@x\r\n");
  LoadLists(Main);
  Main.Lists.Allow.Clear();
  Main.Lists.Unsaved = true;
  SaveLists(Main);
  EXPECT_FALSE(std::filesystem::exists(AllowListFileName(Main.Paths)));
  EXPECT_FALSE(Main.Lists.Unsaved);
  LoadLists(Main);
  EXPECT_EQ(Main.Lists.Allow.Count(), 0);
}

// RevertLists drops the typed entry, clears Unsaved and notifies the UI once.
TEST_F(ListFiles, RevertReloadsFromTheFiles) {
  WriteFile(BlockListFileName(Main.Paths), "spam@x\r\n");
  LoadLists(Main);
  Main.Lists.Block.Add("typed@x");
  Main.Lists.Unsaved = true;
  RevertLists(Main);
  EXPECT_EQ(Main.Lists.Block.Entries(), (std::vector<std::string>{"spam@x"}));
  EXPECT_FALSE(Main.Lists.Unsaved);
  EXPECT_EQ(UI.Count("Changed Lists"), 1);
}

TEST_F(ListFiles, AFileThatCannotBeWrittenThrowsAndKeepsTheOldOne) {
  WriteFile(AllowListFileName(Main.Paths), "old@x\r\n");
  LoadLists(Main);
  Main.Lists.Allow.Add("new@x");
  // The injected layer fails every WriteAll with a disk-full reason, so the save cannot complete.
  struct TFullDisk : TFileLayer {
    bool WriteAll(int, const std::string&, std::string& error) override {
      error = "No space left on device";
      return false;
    }
  } fullDisk;
  TFileLayer::SetCurrent(&fullDisk);
  EXPECT_THROW(SaveLists(Main), std::runtime_error);
  // EXPECT_THROW catches the exception, so this reset always runs before the file is read.
  TFileLayer::SetCurrent(nullptr);
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "old@x\r\n");
}

// With AutoUpdate off, the pending blocked address is discarded on save, not posted to
// SharedListHost.
TEST_F(ListFiles, WithoutAutoUpdateNothingIsPostedAndPendingIsEmptied) {
  Main.Settings.AutoUpdate = false;
  Main.Settings.SharedListHost = "http://127.0.0.1:9";  // would refuse if it were tried
  AddBlockedAddress(Main, "spam@x");
  EXPECT_EQ(Main.Lists.PendingBlocked.size(), 1u);
  EXPECT_TRUE(SaveLists(Main));
  EXPECT_TRUE(Main.Lists.PendingBlocked.empty());
}

// A three-way merge: base is the loaded state, ours the edited list, disk the current file.
// Entries count as a multiset, and ours come first, then disk's additions. For example, base
// {a,b}, ours {b}, disk {a,b,x}: a was removed here and goes, x was added there and stays, giving
// {b,x}.
TEST(MergeListEntries, KeepsWhatEachSideChangedSinceTheBase) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V base, ours, disk, merged;
  };
  const Case cases[] = {
      {"nothing changed elsewhere", {"a", "b"}, {"a", "c"}, {"a", "b"}, {"a", "c"}},
      {"other program added", {"a"}, {"a"}, {"a", "x"}, {"a", "x"}},
      {"both added", {"a"}, {"a", "ours"}, {"a", "x"}, {"a", "ours", "x"}},
      {"we removed, other added", {"a", "b"}, {"b"}, {"a", "b", "x"}, {"b", "x"}},
      {"other removed what we kept", {"a", "b"}, {"a", "b"}, {"b"}, {"b"}},
      {"both added the same entry", {}, {"x"}, {"x"}, {"x"}},
      {"both removed the same entry", {"x", "x", "a"}, {"x", "a"}, {"x", "a"}, {"x", "a"}},
      {"repeats and blank lines count",
       {"", "a", "a"},
       {"", "a", "a", ""},
       {"a", "a", "y"},
       {"", "a", "a", "y"}},
      {"file deleted elsewhere", {"a"}, {"a", "n"}, {}, {"n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(MergeListEntries(c.base, c.ours, c.disk), c.merged) << c.what;
}

// The window and tarnwell-cli on one data folder: a check that put a sender who answered
// a challenge on the allow list, and the lists page saving its edits afterwards, keep both.
TEST_F(ListFiles, TwoProgramsOnOneDataFolderKeepEachOthersEntries) {
  // Both program states load the same file, so each one's base is {old@x, keep@x}.
  WriteFile(AllowListFileName(Main.Paths), "old@x\r\nkeep@x\r\n");
  LoadLists(Main);
  TRecordingUI otherUI;
  TPopMain other(otherUI);
  other.Paths.DataFolder = Main.Paths.DataFolder;
  other.Paths.ProgramFolder = Main.Paths.ProgramFolder;
  LoadLists(other);

  AddToList(other.Lists.Allow, "replied@x");
  SaveLists(other);
  Main.Lists.Allow.Assign({"keep@x", "typed@x"});  // the page removed old@x and added typed@x
  Main.Lists.Unsaved = true;
  SaveLists(Main);
  // Merged against base {old, keep}: old@x removed here, typed@x added here, replied@x added by
  // the other, and Main's list now holds all three.
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "keep@x\r\ntyped@x\r\nreplied@x\r\n");
  EXPECT_EQ(Main.Lists.Allow.Count(), 3);

  // The other program removes what it knew of; nothing changed here since, so saving
  // here does not bring back what it removed, and it did not take typed@x, unknown to it.
  other.Lists.Allow.Assign({"keep@x"});
  // The other's base is {old, keep, replied}, so old@x and replied@x go and typed@x stays. Main's
  // base now equals the disk, so its own save keeps that result.
  SaveLists(other);
  SaveLists(Main);
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "keep@x\r\ntyped@x\r\n");
}

// Two processes adding entries at once: the lock around read, merge and write loses none.
TEST_F(ListFiles, ConcurrentSavesFromTwoProcessesLoseNoEntry) {
  constexpr int Rounds = 40;
  // After the fork, each process has its own copy of Main and writes the same files with distinct
  // names.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const std::string who = child == 0 ? "child" : "parent";
  LoadLists(Main);
  for (int i = 0; i < Rounds; ++i) {
    AddBlockedAddress(Main, who + std::to_string(i) + "@x");
    SaveListFile(Main, true);
  }
  // The child leaves with _exit at once, before any test checks or teardown run in it.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  LoadLists(Main);
  // Exactly 80 entries means no save overwrote the other process's additions and none was
  // duplicated.
  EXPECT_EQ(Main.Lists.Block.Count(), 2 * Rounds);
  for (int i = 0; i < Rounds; ++i)
    for (const char* side : {"child", "parent"})
      EXPECT_TRUE(Main.Lists.Block.ContainsIgnoreCase(side + std::to_string(i) + "@x"));
}
