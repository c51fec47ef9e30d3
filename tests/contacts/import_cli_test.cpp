// tarnwell-cli import-contacts run as the real program: what it saves, what it prints,
// and that a source it cannot read leaves the lists untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TestPaths.h"

namespace {

using testsupport::TRun;

// Runs tarnwell-cli import-contacts with args and HOME (and the XDG folders) under home.
TRun RunCli(std::vector<std::string> args, const std::string& home) {
  // The subcommand goes first, ahead of the options and the data folder each test gives.
  args.insert(args.begin(), "import-contacts");
  return testsupport::RunProgram("tarnwell-cli", args, home);
}

class ImportContactsCli : public ::testing::Test {
 protected:
  // Each test starts from the same data folder: an allow list with a plain address and a wildcard,
  // a block list with one address, and two vCard files.
  void SetUp() override {
    Data = Dir.File("data/");
    Home = Dir.File("home/");
    std::filesystem::create_directories(Data);
    std::filesystem::create_directories(Home);
    testsupport::WriteFile(Data + "WhiteList.dat", "known@example.org\r\n*@friends.example\r\n");
    testsupport::WriteFile(Data + "BlackList.dat", "spam@example.com\r\n");
    // a.vcf holds two cards. One has two addresses, the first differing only in case from a listed
    // one; the other has no address at all.
    testsupport::WriteFile(
        Dir.File("a.vcf"),
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:Known@Example.org\r\nEMAIL:anna@example.org\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nobody\r\nEND:VCARD\r\n");
    // b.vcf uses bare LF line ends, version 2.1 and a parameter on EMAIL.
    testsupport::WriteFile(Dir.File("b.vcf"),
                           "BEGIN:VCARD\nVERSION:2.1\nEMAIL;INTERNET:bob@example.org\nEND:VCARD\n");
  }
  // A default Thunderbird profile under Home whose address book holds one card.
  bool MakeThunderbirdProfile() {
    // Returns false when the sqlite3 tool is missing, which lets the caller skip the test instead
    // of failing.
    if (std::system("command -v sqlite3 >/dev/null") != 0) return false;
    std::filesystem::create_directories(Home + ".thunderbird/p1.default-release");
    // profiles.ini names one default profile by a path relative to the .thunderbird folder.
    testsupport::WriteFile(
        Home + ".thunderbird/profiles.ini",
        "[Profile0]\nName=default-release\nIsRelative=1\nPath=p1.default-release\nDefault=1\n");
    const std::string book = Home + ".thunderbird/p1.default-release/abook.sqlite";
    const std::string command = "sqlite3 '" + book +
                                "' \"CREATE TABLE properties (card TEXT, name TEXT, value TEXT);"
                                "INSERT INTO properties VALUES ('c1', 'PrimaryEmail', 'tb@example.org');\"";
    return std::system(command.c_str()) == 0;
  }

  testsupport::TempDir Dir;
  std::string Data, Home;
};

TEST_F(ImportContactsCli, VCardsAndTheDefaultThunderbirdProfileGoOntoTheAllowList) {
  if (!MakeThunderbirdProfile()) GTEST_SKIP() << "sqlite3 is not installed";
  // Both option forms, --vcard FILE and --vcard=FILE, are used; --thunderbird without a value
  // finds the profile under HOME.
  const TRun r =
      RunCli({"--vcard", Dir.File("a.vcf"), "--vcard=" + Dir.File("b.vcf"), "--thunderbird", Data}, Home);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Contacts read: 4\nContacts imported: 3\nAddresses added to the allow list: 3\n"
            "Addresses already on the allow list: 1\n");
  // New addresses are appended after the existing ones in reading order, not sorted; the block
  // list stays as it was.
  EXPECT_EQ(
      testsupport::ReadFile(Data + "WhiteList.dat"),
      "known@example.org\r\n*@friends.example\r\nanna@example.org\r\nbob@example.org\r\ntb@example.org\r\n");
  EXPECT_EQ(testsupport::ReadFile(Data + "BlackList.dat"), "spam@example.com\r\n");

  // Run again: everything is there already and the file stays as it is.
  const TRun again = RunCli({"--vcard", Dir.File("a.vcf"), Data}, Home);
  EXPECT_EQ(again.Code, 0) << again.Err;
  // a.vcf's two addresses are both listed now, one from the start and one from the first run.
  EXPECT_NE(again.Out.find("Addresses added to the allow list: 0\nAddresses already on the allow list: 2\n"),
            std::string::npos)
      << again.Out;
}

TEST_F(ImportContactsCli, BlockPutsTheAddressesOnTheBlockList) {
  const TRun r = RunCli({"--block", "--vcard", Dir.File("b.vcf"), Data}, Home);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("Addresses added to the block list: 1"), std::string::npos) << r.Out;
  // With --block the address goes after the existing block list entry, and the allow list is
  // untouched.
  EXPECT_EQ(testsupport::ReadFile(Data + "BlackList.dat"), "spam@example.com\r\nbob@example.org\r\n");
  EXPECT_EQ(testsupport::ReadFile(Data + "WhiteList.dat"), "known@example.org\r\n*@friends.example\r\n");
}

TEST_F(ImportContactsCli, ASourceThatCannotBeReadSavesNothing) {
  testsupport::WriteFile(Dir.File("notes.vcf"), "not a card\n");
  // Each case pairs a command line with text its error output must contain. For a missing file
  // only the path and the colon after it are checked.
  struct {
    std::vector<std::string> Args;
    std::string Error;
  } const cases[] = {
      {{"--vcard", Dir.File("a.vcf"), "--vcard", Dir.File("missing.vcf"), Data},
       Dir.File("missing.vcf") + ": "},
      {{"--vcard", Dir.File("a.vcf"), "--vcard", Dir.File("notes.vcf"), Data},
       Dir.File("notes.vcf") + ": it is not a vCard"},
      {{"--vcard", Dir.File("a.vcf"), "--thunderbird", Data}, "No Thunderbird profile was found."},
      {{"--thunderbird=" + Dir.File("nowhere"), Data}, Dir.File("nowhere") + ": no Thunderbird address book"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    const TRun r = RunCli(c.Args, Home);
    // Exit code 1, nothing on standard output and an unchanged allow list, even though a.vcf by
    // itself could be read.
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Nothing was imported."), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(testsupport::ReadFile(Data + "WhiteList.dat"), "known@example.org\r\n*@friends.example\r\n");
  }
}

TEST_F(ImportContactsCli, WrongArgumentsShowTheUsage) {
  // The cases are: no arguments, no source, --vcard without a file, --block without a source, an
  // unknown option, and a second folder.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {Data},
                                             {"--vcard"},
                                             {"--block", Data},
                                             {"--vcard", Dir.File("a.vcf"), "--json", Data},
                                             {"--vcard", Dir.File("a.vcf"), Data, "other"}}) {
    const TRun r = RunCli(args, Home);
    // Each wrong command line exits with 2 and prints the usage on standard error.
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find("import-contacts [--vcard FILE]"), std::string::npos) << r.Err;
  }
}

}  // namespace
