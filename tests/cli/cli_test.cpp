// The command lines of both programs, run as real processes: help and version answer
// on standard output without touching any file, wrong arguments and a missing data
// folder are usage errors, and the JSON of a check says which account failed and why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "Dovecot.h"
#include "Pop3Account.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "model/AccountItem.h"
#include "store/AccountStore.h"
#include "store/DataLock.h"

using testsupport::RunProgram;
using testsupport::TRun;
namespace fs = std::filesystem;

namespace {

bool FolderEmpty(const std::string& folder) { return fs::is_empty(folder); }

}  // namespace

TEST(CommandLine, HelpVersionAndUsageErrors) {
  struct TCase {
    const char* Program;
    std::vector<std::string> Args;
    int Code;
    const char* Out;  // expected on standard output ("" when nothing must be there)
    const char* Err;  // expected on standard error
  };
  const TCase cases[] = {
      {"tarnwell", {"--help"}, 0, "Usage: tarnwell [DATAFOLDER]", ""},
      {"tarnwell", {"-h"}, 0, "/ACTION:NAME", ""},
      {"tarnwell", {"/MULTIPLE", "--help"}, 0, "CHECKSHOW", ""},
      {"tarnwell",
       {"--version"},
       0,
       "tarnwell (Tarnwell 1.0)\nCopyright (C) 2026 the Tarnwell developers.\n",
       ""},
      {"tarnwell", {"--version"}, 0, "License GPL-3.0-or-later: GNU GPL version 3 or later", ""},
      {"tarnwell-cli", {"--help"}, 0, "Commands:\n  check", ""},
      {"tarnwell-cli", {"-h"}, 0, "  show ", ""},
      {"tarnwell-cli",
       {"--version"},
       0,
       "tarnwell-cli (Tarnwell 1.0)\nCopyright (C) 2026 the Tarnwell developers.\n",
       ""},
      {"tarnwell-cli", {"-V"}, 0, "License GPL-3.0-or-later: GNU GPL version 3 or later", ""},
      {"tarnwell-cli", {"check", "--help"}, 0, "tarnwell-cli check [DATAFOLDER] [--json]", ""},
      {"tarnwell-cli", {"check", "/nowhere", "--help"}, 0, "--passes N", ""},
      {"tarnwell-cli", {"scramble", "--help"}, 0, "tarnwell-cli scramble\n", ""},
      {"tarnwell-cli", {"show", "--help"}, 0, "tarnwell-cli show --junk FILE", ""},
      {"tarnwell-cli", {}, 2, "", "Usage: tarnwell-cli COMMAND"},
      {"tarnwell-cli", {"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {"tarnwell-cli", {"check", "--passes", "0"}, 2, "", "Usage:\n  tarnwell-cli check"},
      {"tarnwell-cli", {"check", "--bogus"}, 2, "", "Usage:"},
      {"tarnwell-cli", {"show", "--account", "x"}, 2, "", "Usage:\n  tarnwell-cli show"},
      {"tarnwell-cli", {"scramble", "extra"}, 2, "", "Usage:\n  tarnwell-cli scramble"},
  };
  const std::string besideExe = testsupport::BinaryDir() + "/bin/Tarnwell 1.0.ini";
  const bool iniBefore = fs::exists(besideExe);
  for (const TCase& c : cases) {
    testsupport::TempDir home;
    const TRun r = RunProgram(c.Program, c.Args, home.Path());
    std::string line = c.Program;
    for (const std::string& a : c.Args) line += " " + a;
    SCOPED_TRACE(line);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    if (*c.Out)
      EXPECT_NE(r.Out.find(c.Out), std::string::npos) << r.Out;
    else
      EXPECT_EQ(r.Out, "");
    if (*c.Err)
      EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
    else
      EXPECT_EQ(r.Err, "");
    // Nothing was written: no settings, no instance socket, no XDG folders.
    EXPECT_TRUE(FolderEmpty(home.Path()));
  }
  EXPECT_EQ(fs::exists(besideExe), iniBefore);
}

TEST(CommandLine, ScrambleReadsStandardInput) {
  testsupport::TempDir home;
  const TRun r = RunProgram("tarnwell-cli", {"scramble"}, home.Path(), "secret\n");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(r.Out.empty());
  EXPECT_EQ(r.Out.back(), '\n');
}

TEST(CommandLine, AMissingDataFolderIsAnErrorAndIsNotCreated) {
  testsupport::TempDir home;
  const std::string missing = home.File("no-such-folder");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", missing},
                                               {"check", missing, "--json"},
                                               {"show", missing, "--account", "1", "--msg", "1"}}) {
    const TRun r = RunProgram("tarnwell-cli", args, home.Path());
    EXPECT_EQ(r.Code, 2) << args[0];
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("does not exist"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(missing));
  }
}

// The account list shows each server as it can be typed back: an IPv6 address in
// brackets before its port, a host name and an IPv4 address with a plain colon.
TEST(CommandLine, TheAccountListWritesIPv6ServersInBrackets) {
  testsupport::TempDir home, data;
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=4\n"
                         "[Account1]\nName=Six\nServer=[::1]:995\n"
                         "[Account2]\nName=Bare\nServer=fe80::2\nPort=110\n"
                         "[Account3]\nName=Named\nServer=pop.example.org:110\n"
                         "[Account4]\nName=Four\nServer=127.0.0.1\nPort=1110\n");
  const TRun r = RunProgram("tarnwell-cli", {"accounts", data.Path()}, home.Path());
  ASSERT_EQ(r.Code, 0) << r.Err;
  for (const char* server : {"[::1]:995", "[fe80::2]:110", "pop.example.org:110", "127.0.0.1:1110"})
    EXPECT_NE(r.Out.find(server), std::string::npos) << server << " in\n" << r.Out;
  EXPECT_EQ(r.Out.find("::1:995"), std::string::npos) << r.Out;
}

TEST(CheckJson, FailedAndDisabledAccountsSayWhatTheyAre) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  // A subject with quotes, a backslash, a control character and a byte that is not UTF-8.
  server.AddMessage(
      "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\n"
      "Subject: \"Q\" \\ tab\there \xff end\r\nMessage-ID: <1@example.org>\r\n"
      "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n\r\nHello\r\n");
  testsupport::TempDir data, home;
  TIniFile ini(data.File("Tarnwell 1.0.ini"));
  const struct {
    const char* Name;
    const char* Password;
    bool Enabled;
  } accounts[] = {{"Good", "secret", true}, {"Wrong \"password\"", "nope", true}, {"Off", "secret", false}};
  int n = 0;
  for (const auto& wanted : accounts) {
    TAccountItem a;
    a.Name = wanted.Name;
    a.Server = "127.0.0.1";
    a.Port = server.PlainPort();
    a.Login = server.User();
    a.Password = wanted.Password;
    a.TLS = "off";
    a.Enabled = wanted.Enabled;
    WriteAccountSection(ini, ++n, a);
  }
  ini.WriteInteger("Options", "NumAccounts", n);
  ASSERT_TRUE(ini.UpdateFile(true));
  testsupport::WriteFile(data.File("WhiteList.dat"),
                         "*\r\n");  // every sender known: nothing is filtered away

  const TRun r = RunProgram("tarnwell-cli", {"check", data.Path(), "--json"}, home.Path());
  EXPECT_EQ(r.Code, 1) << r.Err;                          // one enabled account failed
  const nlohmann::json j = nlohmann::json::parse(r.Out);  // throws on invalid JSON or UTF-8
  ASSERT_EQ(j["accounts"].size(), 3u);
  const auto& good = j["accounts"][0];
  const auto& bad = j["accounts"][1];
  const auto& off = j["accounts"][2];

  EXPECT_EQ(good["enabled"], true);
  EXPECT_EQ(good["error"], false);
  EXPECT_EQ(good["errorText"], "");
  EXPECT_NE(good["status"].get<std::string>().find("Checked: "), std::string::npos) << good["status"];
  ASSERT_EQ(good["messages"].size(), 1u);
  // Quotes, backslash and tab come back as they were; the stray byte was read as Latin-1.
  EXPECT_EQ(good["messages"][0]["subject"], "\"Q\" \\ tab\there \xC3\xBF end");

  EXPECT_EQ(bad["name"], "Wrong \"password\"");
  EXPECT_EQ(bad["enabled"], true);
  EXPECT_EQ(bad["error"], true);
  const std::string errorText = bad["errorText"];
  EXPECT_FALSE(errorText.empty());
  // The status line names the error too, instead of staying empty.
  const std::string status = bad["status"];
  EXPECT_EQ(status.rfind("Error: ", 0), 0u) << status;
  EXPECT_NE(status.find(errorText), std::string::npos) << status << " / " << errorText;

  EXPECT_EQ(off["enabled"], false);
  EXPECT_EQ(off["error"], false);
  EXPECT_EQ(off["messages"].size(), 0u);

  // The text report marks the disabled account.
  const TRun text = RunProgram("tarnwell-cli", {"check", data.Path()}, home.Path());
  EXPECT_NE(text.Out.find("Account 3: Off (disabled)"), std::string::npos) << text.Out;
}

// tarnwell-cli keeps each account's listing between runs: a second run over an
// unchanged mailbox reads no header (Dovecot's logout line counts the TOP commands),
// a changed one reads only what is new, a damaged listing means reading everything
// again; and every run reports the same messages with the same new and viewed marks
// as a run without a kept listing would.
TEST(CheckListing, LaterRunsReadOnlyWhatTheServerGotSince) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  auto mail = [](int i) {
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: note " + std::to_string(i) +
           "\r\nMessage-ID: <" + std::to_string(i) +
           "@example.org>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0000\r\n\r\n"
           "Hello\r\n";
  };
  for (int i = 1; i <= 3; ++i) server.AddMessage(mail(i));
  testsupport::TempDir data, home;
  TIniFile ini(data.File("Tarnwell 1.0.ini"));
  TAccountItem a;
  a.Name = "Home";
  a.Server = "127.0.0.1";
  a.Port = server.PlainPort();
  a.Login = server.User();
  a.Password = server.Password();
  a.TLS = "off";
  a.Enabled = true;
  WriteAccountSection(ini, 1, a);
  ini.WriteInteger("Options", "NumAccounts", 1);
  ini.WriteBool("Options", "SafeDelete", true);
  ini.WriteBool("Options", "QuickCheck", true);
  ASSERT_TRUE(ini.UpdateFile(true));
  testsupport::WriteFile(data.File("WhiteList.dat"), "*\r\n");

  // The TOP count of the last POP3 session in Dovecot's log.
  auto lastTopCount = [&] {
    const std::string log = server.LogText();
    const size_t at = log.rfind("top=");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 4);
  };
  auto run = [&] {
    const TRun r = RunProgram("tarnwell-cli", {"check", data.Path(), "--json"}, home.Path());
    EXPECT_EQ(r.Code, 0) << r.Err;
    nlohmann::json messages = nlohmann::json::parse(r.Out)["accounts"][0]["messages"];
    for (auto& m : messages) m.erase("msgNum");
    return messages;
  };
  const nlohmann::json first = run();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(lastTopCount(), 3);
  for (const auto& m : first) EXPECT_EQ(m["flags"][0], "new") << m;
  EXPECT_TRUE(fs::exists(data.File("Account_1.list")));

  EXPECT_EQ(run(), first);  // the same report, new marks included
  EXPECT_EQ(lastTopCount(), 0);

  server.AddMessage(mail(4));
  const nlohmann::json fourth = run();
  ASSERT_EQ(fourth.size(), 4u);
  EXPECT_EQ(lastTopCount(), 1);
  for (const auto& m : fourth) EXPECT_EQ(m["flags"][0], "new") << m;

  std::string bytes = testsupport::ReadFile(data.File("Account_1.list"));
  bytes[bytes.size() / 3] ^= 0x01;
  testsupport::WriteFile(data.File("Account_1.list"), bytes);
  EXPECT_EQ(run(), fourth);
  EXPECT_EQ(lastTopCount(), 4);

  // With quick checks off every run reads every header. The kept listing is compared by
  // its checksum alone and written again only when the list changed; a later quick
  // check uses what the full one wrote.
  auto listingInode = [&] {
    struct stat st {};
    return ::stat(data.File("Account_1.list").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  ini.WriteBool("Options", "QuickCheck", false);
  ASSERT_TRUE(ini.UpdateFile(true));
  const auto kept = listingInode();
  EXPECT_EQ(run(), fourth);
  EXPECT_EQ(lastTopCount(), 4);
  EXPECT_EQ(listingInode(), kept);
  server.AddMessage(mail(5));
  EXPECT_EQ(run().size(), 5u);
  EXPECT_EQ(lastTopCount(), 5);
  EXPECT_NE(listingInode(), kept);
  ini.WriteBool("Options", "QuickCheck", true);
  ASSERT_TRUE(ini.UpdateFile(true));
  EXPECT_EQ(run().size(), 5u);
  EXPECT_EQ(lastTopCount(), 0);
}

// The scheduled tarnwell-cli and a window on the same folders take turns: while another
// program holds the check lock (here this test, as the window would), tarnwell-cli does
// not log in; once it is free, the check runs and succeeds.
TEST(CheckListing, AScheduledCheckWaitsForTheCheckLockOfAnotherProgram) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  server.AddMessage("From: ann@example.org\r\nSubject: hi\r\nMessage-ID: <9@example.org>\r\n\r\nHello\r\n");
  testsupport::TempDir data, home;
  TIniFile ini(data.File("Tarnwell 1.0.ini"));
  testsupport::WritePop3Account(ini, "Dovecot", server.PlainPort(), server.User(), server.Password());
  ASSERT_TRUE(ini.UpdateFile(true));
  testsupport::WriteFile(data.File("WhiteList.dat"), "*\r\n");
  std::future<TRun> run;
  {
    // Run from the build tree, tarnwell-cli keeps its program folder beside itself.
    TDataLock held(testsupport::BinaryDir() + "/bin/", "check", true);
    ASSERT_TRUE(held.Held());
    run = std::async(std::launch::async, [&] {
      return RunProgram("tarnwell-cli", {"check", data.Path()}, home.Path());
    });
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << run.get().Err;
    }
    EXPECT_EQ(server.LogText().find("Login:"), std::string::npos) << server.LogText();  // none while held
  }
  const TRun r = run.get();
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("| hi |"), std::string::npos) << r.Out;
  EXPECT_NE(server.LogText().find("Login:"), std::string::npos) << server.LogText();
}

// A server whose certificate the system does not trust: the check fails before the login
// (never in clear text instead), trust-certificate shows the certificate and stores it only
// for the fingerprint given back, the check then passes, and --forget drops it again.
TEST(TrustCertificate, OneCertificateIsTrustedForTheAccountByItsFingerprint) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  server.AddMessage("From: ann@example.org\r\nSubject: hi\r\nMessage-ID: <t1@example.org>\r\n\r\nbody\r\n");
  testsupport::TempDir data, home;
  {
    TIniFile ini(data.File("Tarnwell 1.0.ini"));
    testsupport::WritePop3Account(ini, "Own CA", server.PlainPort(), server.User(), server.Password());
    ini.WriteString("Account1", "TLS", "auto");
    ASSERT_TRUE(ini.UpdateFile(true));
  }
  testsupport::WriteFile(data.File("WhiteList.dat"), "*\r\n");
  auto stored = [&] {
    return TIniFile(data.File("Tarnwell 1.0.ini")).ReadString("Account1", "TrustedCertificate", "");
  };

  TRun check = RunProgram("tarnwell-cli", {"check", data.Path(), "--json"}, home.Path());
  EXPECT_EQ(check.Code, 1);
  const std::string refused = nlohmann::json::parse(check.Out)["accounts"][0]["errorText"];
  EXPECT_NE(refused.find("TLS certificate verification failed"), std::string::npos) << refused;
  EXPECT_NE(refused.find("SHA-256 fingerprint: "), std::string::npos) << refused;
  EXPECT_EQ(server.LogText().find("Login: user=<"), std::string::npos) << "logged in without TLS";

  const TRun shown = RunProgram("tarnwell-cli", {"trust-certificate", "Own CA", data.Path()}, home.Path());
  EXPECT_EQ(shown.Code, 1) << shown.Err;
  const std::string marker = "SHA-256 fingerprint: ";
  const size_t at = shown.Out.find(marker);
  ASSERT_NE(at, std::string::npos) << shown.Out;
  const std::string fingerprint = shown.Out.substr(at + marker.size(), 95);
  EXPECT_NE(shown.Out.find("Certificate subject: "), std::string::npos) << shown.Out;
  EXPECT_NE(shown.Out.find("Valid from "), std::string::npos) << shown.Out;
  EXPECT_EQ(stored(), "");

  struct TCase {
    std::vector<std::string> Args;
    int Code;
    std::string Stored;
  };
  std::string other = fingerprint;
  other[0] = other[0] == 'A' ? 'B' : 'A';
  std::string lower = fingerprint;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const TCase cases[] = {
      {{"trust-certificate", "1", "--fingerprint", other, data.Path()}, 1, ""},        // another certificate
      {{"trust-certificate", "1", "--fingerprint", "12:34", data.Path()}, 2, ""},      // not a fingerprint
      {{"trust-certificate", "9", "--fingerprint", fingerprint, data.Path()}, 1, ""},  // no such account
      {{"trust-certificate", "1", "--fingerprint", lower, data.Path()}, 0, fingerprint},  // any case
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args[3]);
    const TRun r = RunProgram("tarnwell-cli", c.Args, home.Path());
    EXPECT_EQ(r.Code, c.Code) << r.Out << r.Err;
    EXPECT_EQ(stored(), c.Stored);
  }

  check = RunProgram("tarnwell-cli", {"check", data.Path(), "--json"}, home.Path());
  EXPECT_EQ(check.Code, 0) << check.Out << check.Err;
  EXPECT_EQ(nlohmann::json::parse(check.Out)["accounts"][0]["messages"].size(), 1u) << check.Out;

  const TRun forget =
      RunProgram("tarnwell-cli", {"trust-certificate", "1", "--forget", data.Path()}, home.Path());
  EXPECT_EQ(forget.Code, 0) << forget.Err;
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(RunProgram("tarnwell-cli", {"check", data.Path()}, home.Path()).Code, 1);
}
