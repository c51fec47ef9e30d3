/*
 * Tests the filter's junk archive, its rule log and the running of a rule's program. The archive
 * part checks how a subject, sender and date become a file name that is legal and unique in the
 * junk folder. It also checks how an entry is made and a message is fetched into the folder, and
 * that archived files, junk lists and their folders are owner-only. The rule log is written as
 * tab-separated records only while logging is on. A rule's command is split into a program and
 * arguments before its placeholders are filled in, and the program starts in a session of its own.
 * The fixture tests share FilterFixture's scratch folders, its one account "Home" and its Message
 * helper, which parses a header into Check.CurrentMessage and adds the mail item.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "FilterFixture.h"
#include "base/LocalTimeText.h"
#include "filter/JunkArchive.h"
#include "filter/RuleLog.h"
#include "filter/RuleProgram.h"
#include "state/CheckRun.h"
#include "store/AccountStore.h"
#include "store/FilterPaths.h"

using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

TEST(JunkNames, HostileSubjectsGiveLegalNamesInsideTheFolder) {
  testsupport::TempDir dir;
  const std::string subjects[] = {
      "a/b\\c:d?e*f\"g<h>i|j",
      "..",
      "../../etc/passwd",
      "tab\there",
      "line\r\nbreak",
      std::string(400, 'x'),
      std::string(200, 'y') + std::string(100, '\xC3') /* broken UTF-8 */,
      std::string(150, 'z') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + std::string(100, 'w'),
  };
  for (const auto& subject : subjects) {
    // JunkBaseName builds the name from subject, sender and date, and UniqueJunkFileName then
    // picks a form not yet present in the folder.
    const std::string name = UniqueJunkFileName(dir.Path(), JunkBaseName(subject, "bob@x.org", "12/16/2026"));
    EXPECT_LE(name.size(), kMaxJunkFileName);
    EXPECT_EQ(name.find_first_of("/\\:?*\"<>|\t\r\n"), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    WriteFile(dir.File(name), "x");  // the file system takes it, inside the folder
    EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    // dir.Path() is used with a trailing slash, so its parent_path is the folder itself, and the
    // two parents match only when the file lies directly in that folder, even for ".." and
    // "../../etc/passwd".
    EXPECT_EQ(fs::path(dir.File(name)).parent_path(), fs::path(dir.Path()).parent_path());
  }
}

TEST(JunkNames, RepeatsGetNumbers) {
  testsupport::TempDir dir;
  const std::string base = JunkBaseName("Hi", "bob@x.org", "16/12/2026");
  // The date's slashes are dropped and its parts stay in the given order: "16/12/2026" becomes
  // "16122026".
  EXPECT_EQ(base, "Hi - bob@x.org (16122026)");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(UniqueJunkFileName(dir.Path(), base));
    WriteFile(dir.File(names.back()), "x");
  }
  // The first name carries no number, and the repeats are numbered from zero: " 0", then " 1".
  EXPECT_EQ(names, (std::vector<std::string>{base + ".txt", base + " 0.txt", base + " 1.txt"}));
  // A long base keeps ".txt" and its number inside the limit, so repeats never collide.
  const std::string longBase(300, 'q');
  const std::string first = UniqueJunkFileName(dir.Path(), longBase);
  WriteFile(dir.File(first), "x");
  const std::string second = UniqueJunkFileName(dir.Path(), longBase);
  // 251 characters plus ".txt" make 255; the numbered name cuts the base by two more, so 249 plus
  // " 0.txt" is again 255.
  EXPECT_EQ(first, std::string(251, 'q') + ".txt");
  EXPECT_EQ(second, std::string(249, 'q') + " 0.txt");
}

class Archive : public FilterFixture {};

TEST_F(Archive, EntryTakesTheMessageFieldsAndGoesToTheFront) {
  TMailItem& item = Message(3, Header("Bob <bob@x.org>", "Offer: 50% off?"));
  item.Size = 70000;
  // The entry takes the sender's address, not the display name "Bob", and the recipients as joined
  // text.
  const TJunkEntry entry = CreateJunkEntry(Main, 1, Check.CurrentMessage, item);
  EXPECT_EQ(entry.Sender, "bob@x.org");
  EXPECT_EQ(entry.Subject, "Offer: 50% off?");
  EXPECT_EQ(entry.Recipients, "alice@example.org");
  EXPECT_EQ(entry.SizeKB, 4464);
  EXPECT_EQ(entry.FileName,
            JunkBaseName("Offer 50% off", "bob@x.org", ShortDateText(Check.CurrentMessage.Date)) + ".txt");
  // The new entry is placed first in the account's JunkList.
  EXPECT_EQ(Main.Account(1).JunkList.front().FileName, entry.FileName);
  // The default protocol object fetches nothing: no archive copy, so no file, and the
  // caller is told why (it keeps the message on the server).
  TPluginProtocol none;
  Main.Account(1).ProtocolObj = &none;
  TArchiveCopy copy;
  copy.FileName = entry.FileName;
  EXPECT_EQ(ArchiveMessage(Main, 1, 3, copy), "the server refused to send it");
  EXPECT_EQ(copy.State, TArchiveCopy::TState::Failed);
  EXPECT_FALSE(std::filesystem::exists(JunkFolder(Main.Paths) + entry.FileName));
  struct stat st;
  ASSERT_EQ(stat(JunkFolder(Main.Paths).c_str(), &st), 0);
  // The junk folder is created with mode 0700 even though nothing was archived into it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Archive, AJunkFolderThatCannotBeCreatedIsReported) {
  // A regular file named Junk in the program folder stands where the junk folder would have to be
  // made.
  WriteFile(Main.Paths.ProgramFolder + "Junk", "a file in the way");
  TMailItem& item = Message(1, Header("bob@x.org", "s"));
  const TJunkEntry entry = CreateJunkEntry(Main, 1, Check.CurrentMessage, item);
  TDeliversText server;
  Main.Account(1).ProtocolObj = &server;
  TArchiveCopy copy;
  copy.FileName = entry.FileName;
  const std::string why = ArchiveMessage(Main, 1, 1, copy);
  EXPECT_NE(why.find("Junk"), std::string::npos) << why;  // the reason names where it failed
}

// Archived mail and the junk lists are private: whatever the umask, and even over a file
// an earlier version left readable by others, they are written readable by their owner only.
TEST_F(Archive, PrivateFilesAreOwnerOnly) {
  struct UsualMask {
    // With umask 022, files created without explicit modes would come out 0644; the destructor
    // puts the previous mask back when the test ends.
    mode_t old = ::umask(022);
    ~UsualMask() { ::umask(old); }
  } mask;
  TJunkEntry junk;
  junk.Sender = "bob@x.org";
  junk.Subject = "s";
  junk.FileName = "Offer.txt";
  struct Case {
    const char* what;
    std::string path;
    bool leftOpen;  // a file with mode 0644 is there before
    std::function<void()> write;
  };
  const std::string listPath = Main.Paths.ProgramFolder + "Accounts/Home.dat";
  const Case cases[] = {
      {"new archive file", JunkFolder(Main.Paths) + junk.FileName, false,
       [&] {
         WriteJunkFile(Main, junk, {"Subject: s", "", "body"});
       }},
      {"new junk list", listPath, false,
       [&] {
         Main.Account(1).JunkList.push_front(junk);
         SaveJunkList(Main, 1);
       }},
      {"junk list over an open file", listPath, true,
       [&] {
         Main.Account(1).JunkOnDisk.clear();  // the file in the way is not one this program wrote
         Main.Account(1).JunkList.push_front(junk);
         SaveJunkList(Main, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.leftOpen) {
      WriteFile(c.path, "old");
      // A file readable by others is already there, so the write must narrow its mode, not only
      // choose one for a new file.
      fs::permissions(c.path, fs::perms(0644));
    } else {
      // The other cases start from no file at all.
      fs::remove(c.path);
    }
    c.write();
    struct stat st;
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  struct stat st;
  ASSERT_EQ(::stat((Main.Paths.ProgramFolder + "Accounts").c_str(), &st), 0);
  // The Accounts folder that holds the junk lists is also owner-only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // WriteJunkFile joins its lines with CRLF and ends the last one with CRLF too.
  EXPECT_EQ(ReadFile(JunkFolder(Main.Paths) + junk.FileName), "Subject: s\r\n\r\nbody\r\n");
}

class RuleLogFile : public FilterFixture {
 protected:
  std::string LogPath() { return Main.Paths.DataFolder + "Rules.log"; }
};

TEST_F(RuleLogFile, HeaderOnceThenOneTabSeparatedRecordPerAction) {
  Main.Paths.RulesLogFileName = LogPath();
  Message(1, Header("\"Bob\" <bob@x.org>", "a\tb"));
  // LogRules is not yet set here, so this call adds nothing; the count of three newlines below
  // confirms it.
  LogRuleAction(Main, 1, Check.CurrentMessage, "DELETE", "BlackList");
  Main.Settings.LogRules = true;
  LogRuleAction(Main, 1, Check.CurrentMessage, "DELETE", "BlackList");
  LogRuleAction(Main, 1, Check.CurrentMessage, "EXE", "my\trule");
  const std::string log = ReadFile(LogPath());
  const size_t first = log.find("\r\n");
  EXPECT_EQ(log.substr(0, first), "Date\tAction\tRuleName\tFrom\tSubject\tAccount");
  const std::string rec1 = log.substr(first + 2, log.find("\r\n", first + 2) - first - 2);
  // The record's date, before the first tab, is skipped. The quotes around "Bob" are dropped, the
  // tab in the subject "a\tb" becomes a space, and the account name comes from the fixture.
  EXPECT_EQ(rec1.substr(rec1.find('\t')), "\tDELETE\tBlackList\tBob <bob@x.org>\ta b\tHome");
  // The rule name keeps its tab, unlike the subject.
  EXPECT_NE(log.find("\tEXE\tmy\trule\tBob <bob@x.org>\ta b\tHome\r\n"), std::string::npos);
  // Three newlines: the header and the two records written while logging was on.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_F(RuleLogFile, OffWritesNothingAndAnUnwritableLogThrows) {
  Main.Paths.RulesLogFileName = LogPath();
  Message(1, Header("bob@x.org", "s"));
  LogRuleAction(Main, 1, Check.CurrentMessage, "SPAM", "r");
  // With logging off, not even the file with its header is created.
  EXPECT_FALSE(fs::exists(LogPath()));
  Main.Settings.LogRules = true;
  // A folder at the log's path makes opening the log for writing fail.
  fs::create_directory(LogPath());
  EXPECT_THROW(LogRuleAction(Main, 1, Check.CurrentMessage, "SPAM", "r"), std::runtime_error);
}

class RuleProgram : public FilterFixture {
 protected:
  // A program that writes each argument followed by a NUL byte to out.
  std::string Recorder() {
    // The space in the script's name forces the rule commands below to quote the program path.
    const std::string path = Dir.File("record args.sh");
    // The arguments go to a .tmp file that mv then renames, so args.out appears whole and
    // RecordedArgs never reads it half written.
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + Dir.File("args.out") +
                        ".tmp\"\nmv \"" + Dir.File("args.out") + ".tmp\" \"" + Dir.File("args.out") + "\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  std::vector<std::string> RecordedArgs() {
    const std::string out = Dir.File("args.out");
    // Polls at most 250 times 20 ms, five seconds in all, since the program runs on its own and
    // may finish after RunRuleProgram returns.
    for (int i = 0; i < 250 && !fs::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> args;
    std::string data = ReadFile(out), cur;
    // Each NUL ends one argument, so the trailing empty argument "" shows up as an empty string.
    for (char c : data) {
      if (c)
        cur += c;
      else
        args.push_back(cur), cur.clear();
    }
    return args;
  }
};

TEST_F(RuleProgram, ValuesStayInsideTheirArgumentWhateverTheyHold) {
  TMailItem& item = Message(7, Header("Eve <eve@x.org>", "x"));
  item.Subject = "a \"quoted\" ; $(touch pwned) `id` %FROM% 'q'";
  item.From = "Eve Evil";
  item.Size = 12;
  Main.Account(1).Name = "My Account";
  TRuleItem rule;
  // The quoted %SUBJECT% stays in one argument with its prefix. The unquoted %FROM% gives "Eve
  // Evil" as a single argument. %ACCOUNT%/%ACCOUNTNUM% becomes "My Account/1", %SIZE% 12 and
  // %MSGNUM% 7, and "" gives an empty argument.
  rule.EXE = "\"" + Recorder() +
             "\" --subject=\"%SUBJECT%\" %FROM% \"two words\" %ACCOUNT%/%ACCOUNTNUM% %SIZE% %MSGNUM% \"\"";
  RunRuleProgram(Main, rule, 1, 7);
  EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"--subject=" + item.Subject, "Eve Evil", "two words",
                                                      "My Account/1", "12", "7", ""}));
  // "pwned" would appear in the working directory only if the $(...) in the subject had been run
  // by a shell.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(RuleProgram, SplittingTable) {
  struct Case {
    std::string exe;
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"C:\\Tools\\notify.EXE \"New mail\" %SUBJECT%", "C:\\Tools\\notify.EXE", {"New mail", "%SUBJECT%"}},
      {"\"C:\\Program Files\\x.exe\" a  b", "C:\\Program Files\\x.exe", {"a", "b"}},
      {"notify-send \"%SUBJECT% arrived\" -t 5", "notify-send", {"%SUBJECT% arrived", "-t", "5"}},
      {"/opt/%SUBJECT%/run", "/opt/%SUBJECT%/run", {}},  // the program part keeps its placeholders
      {"", "", {}},
  };
  // Splitting alone fills in no placeholder. An unquoted path with backslashes stays whole,
  // doubled spaces give no empty argument, and an empty command gives an empty program and no
  // arguments.
  for (const auto& c : cases) {
    const TRuleCommand cmd = SplitRuleCommand(c.exe);
    EXPECT_EQ(cmd.Program, c.program) << c.exe;
    EXPECT_EQ(cmd.Arguments, c.args) << c.exe;
  }
  const std::string doc = Dir.File("notes.txt");
  WriteFile(doc, "x");
  // An existing file that is not executable is to be opened as a document; the executable script
  // is not.
  EXPECT_TRUE(SplitRuleCommand(doc).OpenDocument);
  EXPECT_FALSE(SplitRuleCommand(Recorder()).OpenDocument);
}

TEST_F(RuleProgram, AProgramThatCannotStartIsIgnored) {
  Message(1, Header("bob@x.org", "s"));
  TRuleItem rule;
  rule.EXE = Dir.File("missing-program") + " a b";
  EXPECT_NO_THROW(RunRuleProgram(Main, rule, 1, 1));
  // StartProgram reports false for a program that does not exist, while RunRuleProgram above lets
  // that pass without throwing.
  EXPECT_FALSE(StartProgram(Dir.File("missing-program"), {}));
}

// A rule's program runs detached from this one: in a session of its own, reading
// nothing of ours, holding none of our descriptors.
TEST_F(RuleProgram, StartsDetachedWithoutOurDescriptors) {
  // dup gives a descriptor without close-on-exec, so only the starting code can keep it out of the
  // child.
  const int inherited = ::dup(STDERR_FILENO);  // without close-on-exec
  ASSERT_GE(inherited, 3);
  const std::string script = Dir.File("detached.sh"), out = Dir.File("args.out");
  // The script records field 6 of its /proc stat, the session ID, then its own PID and where its
  // standard input points, and "inherited" if the duplicated descriptor is open in it.
  WriteFile(script,
            "#!/bin/sh\n{ cut -d' ' -f6 /proc/$$/stat; echo $$; readlink /proc/$$/fd/0;"
            " [ -e /proc/$$/fd/" +
                std::to_string(inherited) + " ] && echo inherited; } > \"" + out + ".tmp\"\nmv \"" + out +
                ".tmp\" \"" + out + "\"\n");
  fs::permissions(script, fs::perms::owner_all);
  Message(1, Header("bob@x.org", "s"));
  TRuleItem rule;
  rule.EXE = script;
  RunRuleProgram(Main, rule, 1, 1);
  ::close(inherited);
  for (int i = 0; i < 250 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::istringstream lines(ReadFile(out));
  std::string session, pid, input, rest;
  std::getline(lines, session);
  std::getline(lines, pid);
  std::getline(lines, input);
  std::getline(lines, rest);
  // A session ID equal to the PID means the script leads a session of its own.
  EXPECT_EQ(session, pid);
  EXPECT_EQ(input, "/dev/null");
  // An empty fourth line means the duplicated descriptor was not open in the child.
  EXPECT_EQ(rest, "");
}
