// Files read from other programs (Thunderbird's prefs.js and profiles.ini, Evolution's
// account sources, vCard files): only regular files within the size cap are read, so a
// FIFO nobody writes or a link to /dev/zero can neither hang an import nor fill memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "ImportFixtures.h"
#include "TestPaths.h"
#include "base/RegularFile.h"
#include "commands/ContactImport.h"
#include "platform/MailProfiles.h"
#include "store/ImportSources.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ForeignFiles, OnlyARegularFileWithinTheCapIsRead) {
  TempDir dir;
  WriteFile(dir.File("ten"), "0123456789");
  ASSERT_EQ(::symlink(dir.File("ten").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.File("zero").c_str()), 0);
  struct {
    std::string Path;
    size_t Cap;
    bool Read;
    const char* Why;
  } const cases[] = {
      {dir.File("ten"), 10, true, ""},
      {dir.File("link"), 10, true, ""},  // a link is followed to its regular file
      {dir.File("ten"), 9, false, "larger than 9 bytes"},
      {dir.File("missing"), 10, false, "No such file"},
      {dir.Path(), 10, false, "folder"},
      {dir.File("fifo"), 10, false, "not a regular file"},
      {dir.File("zero"), 10, false, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + " cap " + std::to_string(c.Cap));
    std::string data = "stale", why;
    EXPECT_EQ(ReadRegularFile(c.Path, data, &why, c.Cap), c.Read);
    EXPECT_EQ(data, c.Read ? "0123456789" : "");
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
  }
}

// Runs read; should it block on the FIFO at fifo, the FIFO is opened for writing and
// closed so the reader sees its end, and the test fails instead of hanging.
void RunUnblocked(const std::function<void()>& read, const std::string& fifo) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "the reader waited for a writer of " << fifo;
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  done.get();
}

// Every reader of another program's files, given the hostile file kind in place of
// the file it reads.
TEST(ForeignFiles, EveryImportReaderRefusesAFifoAndADevice) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    TempDir dir;
    auto hostile = [&](const std::string& path) {
      if (fifo)
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      else
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    };
    hostile(dir.File("prefs.js"));
    hostile(dir.File("profiles.ini"));
    hostile(dir.File("contacts.vcf"));
    hostile(dir.File("hostile.source"));
    WriteFile(dir.File("pop.source"), importfixtures::kEvolutionPop);

    RunUnblocked(
        [&] {
          std::vector<TImportCandidate> accounts;
          std::string error;
          EXPECT_FALSE(ReadThunderbirdAccounts(dir.Path(), accounts, error));
          EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        },
        dir.File("prefs.js"));
    RunUnblocked([&] { EXPECT_EQ(DefaultThunderbirdProfileIn(dir.Path()), ""); }, dir.File("profiles.ini"));
    RunUnblocked(
        [&] {
          const TSourceContacts read =
              ReadContactSource({TContactSourceKind::VCardFile, dir.File("contacts.vcf")});
          EXPECT_NE(read.Error.find("not a regular file"), std::string::npos) << read.Error;
        },
        dir.File("contacts.vcf"));
    RunUnblocked(
        [&] {
          // The hostile source is passed over; the others are still read.
          std::vector<TImportCandidate> accounts;
          std::string error;
          EXPECT_TRUE(ReadEvolutionAccounts(dir.Path(), accounts, error)) << error;
          ASSERT_EQ(accounts.size(), 1u);
          EXPECT_EQ(accounts[0].Key, "pop");
        },
        dir.File("hostile.source"));
  }
}

// A prefs.js written as one long line: only the pref at the start of the line counts
// (the rest sit inside it, as in a comment or a value); the same prefs on lines of
// their own all count.
TEST(ForeignFiles, PrefsJsOfOneLongLine) {
  std::string oneLine, lines;
  for (int i = 0; i < 8000; ++i) {
    const std::string pref =
        "user_pref(\"p" + std::to_string(i) + "\", \"value " + std::to_string(i) + "\");";
    oneLine += pref + " ";
    lines += pref + "\n";
  }
  const auto fromOneLine = ParsePrefsJs(oneLine);
  ASSERT_EQ(fromOneLine.size(), 1u);
  EXPECT_EQ(fromOneLine.at("p0"), "value 0");
  const auto fromLines = ParsePrefsJs(lines);
  EXPECT_EQ(fromLines.size(), 8000u);
  EXPECT_EQ(fromLines.at("p7999"), "value 7999");
}

}  // namespace
