// tarnwell-cli show, run as the real program: an archived file and a message on a
// real Dovecot, printed as the preview shows them, parts listed and saved safely.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Dovecot.h"
#include "Pop3Account.h"
#include "PreviewFixtures.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "model/ParsedMessage.h"

using namespace previewfixtures;

namespace {

// Runs tarnwell-cli with args (no shell) in a scratch home; its exit code and output.
testsupport::TRun RunCli(const std::vector<std::string>& args) {
  // Each call gets its own TempDir as the program's home, alive only until RunProgram returns the
  // run's code and output.
  testsupport::TempDir home;
  return testsupport::RunProgram("tarnwell-cli", args, home.Path());
}

// Runs tarnwell-cli with args with its standard output on a terminal (a pseudo-terminal
// whose line discipline turns each LF into CR LF); what the terminal received.
std::string RunCliOnTerminal(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {testsupport::BinaryDir() + "/bin/tarnwell-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  int master = -1;
  // forkpty connects the child's standard streams to a new pseudo-terminal and gives the parent
  // the master end; pid 0 is the child.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> c;
    // execv wants a null-terminated array of mutable char pointers; data() on the non-const
    // strings in argv provides them.
    for (std::string& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    ::execv(c[0], c.data());
    ::_exit(127);
  }
  std::string out;
  char buffer[4096];
  // All output is read before waitpid. Otherwise a child writing more than the terminal buffers
  // would block while the parent waited.
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has ended and closed the terminal
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit code is checked, but the text is returned anyway, so the caller's comparisons still
  // run.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

}  // namespace

// The same file is shown twice: on a pseudo-terminal, with control characters as spaces and LF as
// CR LF, and captured, where it must equal ToLfLines(raw).
TEST(ShowCommand, RawOnATerminalHasItsControlCharactersBlankedAndIsExactElsewhere) {
  testsupport::TempDir dir;
  const std::string raw = Crlf(
      "From: a@example.org\nSubject: \x1b]0;owned\x07Hi\n\nLine \x1b[2J\xC2\x9B"
      "31m\tend\n");
  std::ofstream(dir.File("m.eml"), std::ios::binary) << raw;
  const std::string shown = RunCliOnTerminal({"show", "--junk", dir.File("m.eml"), "--raw"});
  // Traced: in the body, the escape byte and the two-byte sequence each become one space ("Line
  // [2J 31m") while the tab is kept; in the subject, escape and bell become spaces.
  EXPECT_EQ(shown, "From: a@example.org\r\nSubject:  ]0;owned Hi\r\n\r\nLine  [2J 31m\tend\r\n");
  // Into a pipe or a file the text goes as it was received (with LF line ends).
  const testsupport::TRun file = RunCli({"show", "--junk", dir.File("m.eml"), "--raw"});
  ASSERT_EQ(file.Code, 0) << file.Err;
  EXPECT_EQ(file.Out, ToLfLines(raw));
}

// Four attachments all named a.txt, with a1.txt already present: expected names are a.txt, a2.txt,
// a3.txt and a4.txt, and a1.txt keeps its content.
TEST(ShowCommand, SavedPartsOfOneNameAreNumberedInOrder) {
  testsupport::TempDir dir;
  std::string raw =
      "From: a@example.org\nSubject: Same names\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n";
  for (const std::string body : {"one", "two", "three", "four"})
    raw += "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"a.txt\"\n\n" + body +
           "\n";
  raw += "--b--\n";
  std::ofstream(dir.File("m.eml"), std::ios::binary) << Crlf(raw);
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  testsupport::WriteFile(out + "/a1.txt", "there before");
  const testsupport::TRun r = RunCli({"show", "--junk", dir.File("m.eml"), "--save-parts", out});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find(out + "/a.txt\n" + out + "/a2.txt\n" + out + "/a3.txt\n" + out + "/a4.txt\n"),
            std::string::npos)
      << r.Out;
  const std::pair<const char*, const char*> files[] = {{"a.txt", "one"},
                                                       {"a1.txt", "there before"},
                                                       {"a2.txt", "two"},
                                                       {"a3.txt", "three"},
                                                       {"a4.txt", "four"}};
  for (const auto& [name, content] : files) {
    std::string text = testsupport::ReadFile(out + "/" + name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(text, content) << name;
  }
}

TEST(ShowCommand, ArchivedFileIsPrintedWithItsPartsAndSafelySaved) {
  testsupport::TempDir dir;
  const std::string file = dir.File("junk.eml");
  std::ofstream(file, std::ios::binary) << Nested();
  std::filesystem::create_directory(dir.File("out"));
  const testsupport::TRun r = RunCli({"show", "--junk", file, "--parts", "--save-parts", dir.File("out")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("From: J\xC3\xB6rg <joerg@example.org>\nTo: bob@example.org\n", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("Subject: Files\n\nSee the files.\n"), std::string::npos) << r.Out;
  // A listing row: two spaces and the part's number, then name, type and size separated by tabs;
  // the size 9 is the length of "%PDF-1.4\n", checked below.
  EXPECT_NE(r.Out.find("  3\treport.pdf\tapplication/pdf\t9\t-\n"), std::string::npos) << r.Out;
  // A name with control characters is never printed as such.
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
  // Every part lands inside the folder under its last name component.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
    names.insert(entry.path().filename().string());
  // The set must match exactly, so a part missing from the folder or any extra file written there
  // fails the test.
  EXPECT_EQ(names, (std::set<std::string>{"Body", "Message.htm", "Attachment", "report.pdf", "Message.eml",
                                          "bashrc", "Rechnung \xC3\xA4.txt", "ab[31m.txt"}));
  EXPECT_EQ(testsupport::ReadFile(dir.File("out/report.pdf")), "%PDF-1.4\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File(".bashrc")));
}

// photo.jpg is listed with type image/jpeg yet refused as executable, so refusal does not follow
// the listed name or type alone; only Body and real.jpg are written.
TEST(ShowCommand, ExecutablePartsAreListedAsRefusedAndNeverWritten) {
  testsupport::TempDir dir;
  std::ofstream(dir.File("x.eml"), std::ios::binary) << Executables();
  std::filesystem::create_directory(dir.File("out"));
  const testsupport::TRun r =
      RunCli({"show", "--junk", dir.File("x.eml"), "--parts", "--save-parts", dir.File("out")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("\tphoto.jpg\timage/jpeg\t"), std::string::npos);
  EXPECT_NE(r.Out.find("refused (executable): photo.jpg\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("refused (executable): setup.exe\n"), std::string::npos);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Body", "real.jpg"}));
}

TEST(ShowCommand, RawPrintsTheTextAsReceivedAndBadTargetsFail) {
  testsupport::TempDir dir;
  std::ofstream(dir.File("m.eml"), std::ios::binary) << HtmlOnly();
  const testsupport::TRun raw = RunCli({"show", "--junk", dir.File("m.eml"), "--raw"});
  ASSERT_EQ(raw.Code, 0) << raw.Err;
  // --raw prints the quoted-printable text still encoded, as received.
  EXPECT_NE(raw.Out.find("Gr=FC=DFe"), std::string::npos);
  const testsupport::TRun missingDir =
      RunCli({"show", "--junk", dir.File("m.eml"), "--save-parts", dir.File("nope")});
  // A missing --save-parts folder and a missing file both give code 1; --msg without a data folder
  // or account gives 2.
  EXPECT_EQ(missingDir.Code, 1);
  EXPECT_NE(missingDir.Err.find("cannot write into"), std::string::npos);
  EXPECT_EQ(RunCli({"show", "--junk", dir.File("absent.eml")}).Code, 1);
  EXPECT_EQ(RunCli({"show", "--msg", "1"}).Code, 2);
}

TEST(ShowCommand, MessageOnTheServerByItsNumber) {
  // Skipped without dovecot and openssl. One account for the server's plain port goes into the
  // data folder's ini, so --account 1 selects it.
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  server.AddMessage(SingleText());
  server.AddMessage(Alternative());
  testsupport::TempDir data;
  TIniFile ini(data.File("Tarnwell 1.0.ini"));
  testsupport::WritePop3Account(ini, "Dovecot", server.PlainPort(), server.User(), server.Password());
  ASSERT_TRUE(ini.UpdateFile(true));

  const testsupport::TRun r = RunCli({"show", data.Path(), "--account", "1", "--msg", "2", "--parts"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("Subject: Newsletter\n\nPlain version\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\tMessage.htm\ttext/html\t"), std::string::npos) << r.Out;
  EXPECT_EQ(server.MessageUids().size(), 2u);

  const testsupport::TRun missing = RunCli({"show", data.Path(), "--account", "1", "--msg", "3"});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_NE(missing.Err.find("There is no message 3"), std::string::npos) << missing.Err;
}
