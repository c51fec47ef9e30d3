// tarnwell-cli import-accounts and accounts, run as the real program on the profile
// fixtures: imports, repeated imports, unreadable profiles and the listings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "ImportFixtures.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"

using namespace importfixtures;

namespace {

using testsupport::TRun;

// Runs tarnwell-cli with args and HOME (and the XDG folders) under home.
TRun RunCli(const std::vector<std::string>& args, const std::string& home) {
  // Every call here passes the same temporary home, so the runs without --profile find the
  // Thunderbird and Evolution fixtures written there, and what earlier runs saved stays visible to
  // later ones.
  return testsupport::RunProgram("tarnwell-cli", args, home);
}

// A plain substring search; callers that append "\n" require the expected text to end a line of
// output, though it may still begin partway through one.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AccountsCli, ImportRepeatRefuseAndList) {
  testsupport::TempDir home, data, empty;
  // The returned profile path is kept for the case that passes --profile without --from, which
  // must end with exit code 2.
  const std::string profile = WriteThunderbird(home.Path());
  WriteEvolution(home.Path());
  // A profile folder whose prefs.js is damaged beyond reading, and one without any.
  const std::string damaged = home.File("damaged");
  // The length 11 is given explicitly because the literal starts with NUL bytes; a string built
  // from a bare char pointer would stop at the first one and write an empty file.
  Write(damaged + "/prefs.js", std::string("\0\0\0\x01garbage", 11));
  // After each case this settings file is reloaded and its NumAccounts compared with the case's
  // expected count.
  const std::string ini = data.File("Tarnwell 1.0.ini");
  // Passed to --profile in the third case: the .thunderbird folder under home, not the profile
  // path WriteThunderbird returned.
  const std::string tb = home.File(".thunderbird");

  // The cases run in order against the same home and data folders, so each expected output and
  // count builds on what the cases before it saved: the two refusals leave 0 accounts, the
  // Thunderbird import makes 3, the full import adds 3 Evolution accounts for 6, and no later case
  // changes that.
  struct TCase {
    std::string Name;
    std::vector<std::string> Args;
    int Code;
    std::vector<std::string> Out;  // lines the output must hold
    std::string Err;               // text standard error must hold
    int Accounts;                  // NumAccounts of the settings file afterwards
  };
  // Only the listed lines are required of each output, so the listing case checks accounts 1, 2
  // and 5 without ruling out the lines for the others.
  const std::vector<TCase> cases = {
      {"refused: damaged profile",
       {"import-accounts", "--from", "thunderbird", "--profile", damaged, data.Path()},
       1,
       {},
       "holds no Thunderbird preferences",
       0},
      {"refused: no profile",
       {"import-accounts", "--from", "thunderbird", "--profile", empty.Path(), data.Path()},
       1,
       {},
       "nothing was imported",
       0},
      {"thunderbird from its folder",
       {"import-accounts", "--from", "thunderbird", "--profile", tb, data.Path()},
       0,
       {"imported: Alice Work alice@example.org (alice@pop.example.org:995, TLS implicit) from Thunderbird "
        "as account 1",
        "imported: Alice IMAP (alice@imap.example.org:993, IMAP, TLS implicit) from Thunderbird as account 2",
        "imported: Bob J\xC3\xA9r\xC3\xB4me (bob@mail.example.net:110, TLS off) from Thunderbird as account "
        "3",
        "skipped: Local Folders (nobody@Local Folders) from Thunderbird: local folders, not POP3 or IMAP",
        "3 imported, 1 skipped",
        "The imported accounts are disabled: enter each one's password and enable it on the Account Settings "
        "page."},
       "",
       3},
      {"all from the home folder, duplicates skipped",
       {"import-accounts", data.Path()},
       0,
       {"skipped: Alice \"Work\" <alice@example.org> (alice@pop.example.org:995) from Thunderbird: already "
        "present as account 1",
        "imported: carol@example.com (carol@pop.example.com:995, TLS implicit) from Evolution as account 4",
        "imported: dave (dave@pop.example.info:110, TLS starttls) from Evolution as account 5",
        "imported: Work IMAP (carol@imap.example.com:993, IMAP, TLS implicit) from Evolution as account 6",
        "3 imported, 4 skipped"},
       "",
       6},
      {"evolution default only, nothing new",
       {"import-accounts", "--from", "evolution", "--default-only", data.Path()},
       0,
       {"already present as account 4", "0 imported, 1 skipped"},
       "",
       6},
      {"profile needs one program",
       {"import-accounts", "--profile", profile, data.Path()},
       2,
       {},
       "--profile",
       6},
      {"unknown source", {"import-accounts", "--from", "outlook", data.Path()}, 2, {}, "Usage", 6},
      {"data folder that is a file",
       {"accounts", data.File("Tarnwell 1.0.ini")},
       1,
       {},
       "is not a folder",
       6},
      {"listing",
       {"accounts", data.Path()},
       0,
       {"#  Name                          Server                Login  Protocol  Security  Enabled",
        "1  Alice Work alice@example.org  pop.example.org:995   alice  POP3      implicit  disabled",
        "2  Alice IMAP                    imap.example.org:993  alice  IMAP      implicit  disabled",
        "5  dave                          pop.example.info:110  dave   POP3      starttls  disabled"},
       "",
       6},
  };
  for (const TCase& c : cases) {
    // Tags any failure inside this iteration with the case's name, since all cases share one test.
    SCOPED_TRACE(c.Name);
    const TRun r = RunCli(c.Args, home.Path());
    // On a wrong exit code both output streams are printed to show why.
    EXPECT_EQ(r.Code, c.Code) << r.Out << r.Err;
    for (const std::string& line : c.Out)
      EXPECT_TRUE(Has(r.Out, line + "\n")) << line << "\n--- got:\n" << r.Out;
    // An empty Err is found at position 0 of any text, so cases with "" put no demand on standard
    // error.
    EXPECT_TRUE(Has(r.Err, c.Err)) << r.Err;
    // A new TIniFile per case reads what the program saved on disk; where the file or the key is
    // absent, ReadInteger's default 0 is what gets compared.
    TIniFile settings(ini);
    settings.Load();
    EXPECT_EQ(settings.ReadInteger("Options", "NumAccounts", 0), c.Accounts);
    // No password ever appears in what the commands print.
    EXPECT_FALSE(Has(r.Out, "Password") || Has(r.Out, "password\":"));
  }

  // The JSON listing: every account with its fields, never a password.
  const TRun r = RunCli({"accounts", "--json", data.Path()}, home.Path());
  // ASSERT stops here, so a failed run's output is never handed to the JSON parser, which throws
  // on text that is not JSON.
  ASSERT_EQ(r.Code, 0) << r.Err;
  const nlohmann::json list = nlohmann::json::parse(r.Out);
  ASSERT_TRUE(list.is_array());
  // One entry per account the cases above saved.
  ASSERT_EQ(list.size(), 6u);
  // Compared as a whole object, so any extra member, such as a password or an IMAP folder, makes
  // list[3] differ; index 3 holds account number 4, the first Evolution account.
  const nlohmann::json want = {{"number", 4},
                               {"name", "carol@example.com"},
                               {"server", "pop.example.com"},
                               {"port", 995},
                               {"login", "carol"},
                               {"protocol", "POP3"},
                               {"security", "implicit"},
                               {"smtpServer", "smtp.example.com"},
                               {"smtpPort", 465},
                               {"smtpSecurity", "tls"},
                               {"enabled", false}};
  EXPECT_EQ(list[3], want);
  // An IMAP account also shows its folder and whether it is pushed.
  EXPECT_EQ(list[1]["protocol"], "IMAP");
  EXPECT_EQ(list[1]["folder"], "INBOX");
  EXPECT_EQ(list[1]["push"], true);
  EXPECT_FALSE(list[3].contains("folder"));
  // A data folder with no settings file still lists as an empty JSON array followed by a newline.
  EXPECT_EQ(RunCli({"accounts", "--json", empty.Path()}, home.Path()).Out, "[]\n");
}

// Names, servers and logins of another program's profile carrying escape sequences
// (ESC, BEL and the C1 introducer U+009B) never reach the terminal as such.
TEST(AccountsCli, ProfileTextsArePrintedWithoutControlCharacters) {
  testsupport::TempDir home, data;
  const std::string profile =
      WriteThunderbird(home.Path(), R"(user_pref("mail.account.account1.server", "server1");
user_pref("mail.accountmanager.accounts", "account1");
user_pref("mail.server.server1.hostname", "pop\u001b[2J.example.org");
user_pref("mail.server.server1.name", "Eve\u001b]0;owned\u0007");
user_pref("mail.server.server1.port", 110);
user_pref("mail.server.server1.type", "pop3");
user_pref("mail.server.server1.userName", "eve\u009b31m");
)");
  const TRun import =
      RunCli({"import-accounts", "--from", "thunderbird", "--profile", profile, data.Path()}, home.Path());
  ASSERT_EQ(import.Code, 0) << import.Err;
  EXPECT_TRUE(Has(import.Out, "(eve 31m@pop [2J.example.org:110, TLS starttls)")) << import.Out;
  const TRun list = RunCli({"accounts", data.Path()}, home.Path());
  ASSERT_EQ(list.Code, 0) << list.Err;
  // The listing's Server and Login columns show the same replacement.
  EXPECT_TRUE(Has(list.Out, "pop [2J.example.org:110  eve 31m")) << list.Out;
  for (const TRun* r : {&import, &list}) {
    // "\xC2\x9B" is the UTF-8 encoding of U+009B.
    for (const char* control : {"\x1b", "\x07", "\xC2\x9B"}) EXPECT_FALSE(Has(r->Out, control)) << r->Out;
  }
}

// A settings file that cannot be written (here: larger than the 512 bytes the program
// may write, as on a full disk) keeps the account out; the command says so and fails.
TEST(AccountsCli, ImportThatCannotBeSavedFails) {
  testsupport::TempDir home, data;
  const std::string profile = WriteThunderbird(home.Path());
  const std::string ini = data.File("Tarnwell 1.0.ini");
  // At over 600 bytes, the existing settings file is already larger than the limit the shell sets
  // below, so saving it again with a new account cannot succeed.
  Write(ini, "[Notes]\nText=" + std::string(600, 'x') + "\n");
  const std::string before = testsupport::ReadFile(ini);
  // The shell lowers the file-size limit with ulimit -f 1, ignores SIGXFSZ, then execs the program
  // with "$0" as its path and "$@" as its arguments; an ignored signal stays ignored across exec,
  // so an oversized write returns an error instead of killing the process.
  const TRun r = testsupport::RunProgram(
      "/bin/sh",
      {"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"", testsupport::BinaryDir() + "/bin/tarnwell-cli",
       "import-accounts", "--from", "thunderbird", "--default-only", "--profile", profile, data.Path()},
      home.Path());
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  // The account chosen by --default-only is reported as skipped because of the failed save, not
  // counted as imported.
  EXPECT_TRUE(Has(r.Out, "from Thunderbird: the settings file could not be written\n0 imported, 1 skipped\n"))
      << r.Out;
  // "File too large" is the system's text for the write error that the size limit causes.
  EXPECT_TRUE(Has(r.Err, "File too large")) << r.Err;
  EXPECT_TRUE(Has(r.Err, "1 account was not imported because the settings file could not be written"))
      << r.Err;
  // The settings file is unchanged byte for byte: the failed save kept the previous content.
  EXPECT_EQ(testsupport::ReadFile(ini), before);
}

}  // namespace
