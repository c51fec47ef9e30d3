// Importing accounts from Thunderbird and Evolution: reading the sources written from
// their formats, the merge into the accounts with duplicates left out, and what reaches
// the settings file.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

#include "ImportFixtures.h"
#include "StoreFixture.h"
#include "base/IniFile.h"
#include "commands/AccountImport.h"
#include "platform/MailProfiles.h"
#include "store/AccountStore.h"
#include "store/ImportSources.h"

using namespace importfixtures;

namespace {

struct TExpected {
  std::string Key, Server;
  int Port;
  std::string Login, TLS, SMTPServer;
  int SMTPPort;
  std::string SMTPSecurity;
  bool SMTPAuth, Pop3, Default;
  bool Imap = false;
};

void ExpectCandidates(const std::vector<TImportCandidate>& got, const std::vector<TExpected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const TImportCandidate& c = got[i];
    const TExpected& w = want[i];
    SCOPED_TRACE(w.Key);
    EXPECT_EQ(c.Key, w.Key);
    EXPECT_EQ(c.Server, w.Server);
    EXPECT_EQ(c.Port, w.Port);
    EXPECT_EQ(c.Login, w.Login);
    EXPECT_EQ(c.TLS, w.TLS);
    EXPECT_EQ(c.SMTPServer, w.SMTPServer);
    EXPECT_EQ(c.SMTPPort, w.SMTPPort);
    EXPECT_EQ(c.SMTPSecurity, w.SMTPSecurity);
    EXPECT_EQ(c.SMTPAuth, w.SMTPAuth);
    EXPECT_EQ(c.Pop3, w.Pop3);
    EXPECT_EQ(c.Imap, w.Imap);
    EXPECT_EQ(c.Default, w.Default);
  }
}

TEST(ImportSources, ThunderbirdDefaultProfileAccountsWithTheirOutgoingServers) {
  testsupport::TempDir home;
  WriteThunderbird(home.Path());
  const std::string profile = FindThunderbirdProfile(home.Path());
  std::vector<TImportCandidate> accounts;
  std::string error;
  ASSERT_TRUE(ReadThunderbirdAccounts(profile, accounts, error)) << error;
  ExpectCandidates(accounts, {
                                 {"account1", "pop.example.org", 995, "alice", "implicit", "smtp.example.org",
                                  587, "starttls", true, true, true},
                                 {"account3", "imap.example.org", 993, "alice", "implicit",
                                  "smtp.example.net", 25, "none", false, false, false, true},
                                 // The changed server name wins; no port and socketType 0: plain POP3 on 110.
                                 {"account4", "mail.example.net", 110, "bob", "off", "smtp.example.net", 25,
                                  "none", false, true, false},
                                 {"account2", "Local Folders", 0, "nobody", "starttls", "smtp.example.net",
                                  25, "none", false, false, false},
                             });
  EXPECT_EQ(accounts[0].Name, "Alice \"Work\" <alice@example.org>");
  EXPECT_EQ(accounts[2].Name, "Bob J\xC3\xA9r\xC3\xB4me");
  EXPECT_EQ(accounts[3].Kind, "none");
}

TEST(ImportSources, EvolutionMailAccountsWithIdentityTransport) {
  testsupport::TempDir home;
  const std::string folder = WriteEvolution(home.Path());
  std::vector<TImportCandidate> accounts;
  std::string error;
  ASSERT_TRUE(ReadEvolutionAccounts(folder, accounts, error)) << error;
  // The identity, the transport and the address book are no accounts.
  ExpectCandidates(
      accounts, {
                    {"1500000000.1.1", "pop.example.com", 995, "carol", "implicit", "smtp.example.com", 465,
                     "tls", true, true, false},
                    // No security method: STARTTLS is required rather than a clear-text login.
                    {"2a-plain", "pop.example.info", 110, "dave", "starttls", "", 0, "", false, true, false},
                    // No security method on the port of TLS on connect: TLS on connect.
                    {"3b-imap", "imap.example.com", 993, "carol", "implicit", "", 0, "", false, false, false,
                     true},
                });
  EXPECT_EQ(accounts[0].Name, "carol@example.com");
  std::vector<TImportCandidate> none;
  EXPECT_FALSE(ReadEvolutionAccounts(home.File("missing"), none, error));
}

TEST(ImportSources, PrefsJsValuesAndBrokenLines) {
  const auto prefs = ParsePrefsJs(
      "user_pref(\"a\", \"q\\\"uote\\\\ \\u00e9 \\ud83d\\ude00\");\n"
      "  user_pref(\"n\", -5);\n"
      "user_pref(\"b\", true);\n"
      "// user_pref(\"commented\", 1);\n"
      "user_pref(\"cut\", \"no end\n"
      "user_pref(\"junk\", what);\n"
      "user_pref(\"n\", 7);\n"
      "x user_pref(\"inside\", 1);\n"
      "user_pref(\"last\", 'single')");
  const std::map<std::string, std::string> want = {
      {"a", "q\"uote\\ \xC3\xA9 \xF0\x9F\x98\x80"}, {"n", "7"}, {"b", "true"}, {"last", "single"}};
  EXPECT_EQ(prefs, want);
}

TEST(ImportSources, DamagedPrefsJs) {
  testsupport::TempDir home;
  // Cut off in the middle of the IMAP server's lines, with bytes of a damaged disk block.
  std::string prefs = kPrefsJs;
  prefs = prefs.substr(0, prefs.find("user_pref(\"mail.server.server3.port\"")) + "user_pref(\"mail.ser" +
          std::string("\0\0\xff\xfe", 4);
  const std::string profile = WriteThunderbird(home.Path(), prefs);
  std::vector<TImportCandidate> accounts;
  std::string error;
  ASSERT_TRUE(ReadThunderbirdAccounts(profile, accounts, error)) << error;
  ASSERT_EQ(accounts.size(), 4u);
  EXPECT_TRUE(accounts[0].Pop3);
  EXPECT_EQ(accounts[0].Server, "pop.example.org");
  // account4's server lines were lost: it has no type, so it is not taken for POP3.
  EXPECT_FALSE(accounts[2].Pop3);

  // Nothing but damage, and no file at all: errors, not empty profiles.
  for (const std::string& text : {std::string("\x7f"
                                              "ELF\0\0\0garbage",
                                              12),
                                  std::string("user_pref(\"x\"")}) {
    testsupport::WriteFile(profile + "/prefs.js", text);
    accounts.clear();
    error.clear();
    EXPECT_FALSE(ReadThunderbirdAccounts(profile, accounts, error));
    EXPECT_NE(error.find("prefs.js"), std::string::npos) << error;
  }
  EXPECT_FALSE(ReadThunderbirdAccounts(home.File("nothing"), accounts, error));
}

struct TImportFixture : TStoreFixture {
  testsupport::TempDir Home;
  TImportRequest Request;
  TImportFixture() {
    Request.ThunderbirdFolder = WriteThunderbird(Home.Path());
    Request.EvolutionFolder = WriteEvolution(Home.Path());
  }
  TImportResult Import(TImportFrom from, bool defaultOnly = false) {
    Request.From = from;
    Request.DefaultOnly = defaultOnly;
    std::vector<TImportCandidate> candidates;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_TRUE(ReadImportSources(Request, candidates, notes, error)) << error;
    TImportResult result;
    EXPECT_TRUE(ImportAccounts(Main, candidates, defaultOnly, result));
    return result;
  }
  TAccountItem Stored(int n) {
    TAccountItem a;
    ReadAccountSection(TIniFile(Main.Paths.IniFileName), n, a);
    return a;
  }
};

TEST(AccountImport, BothSourcesReachTheSettingsFileWithoutPasswordsAndDisabled) {
  TImportFixture f;
  f.Main.Run.FirstRun = true;
  const TImportResult r = f.Import(TImportFrom::Both);
  EXPECT_EQ(r.Imported, 6);
  EXPECT_EQ(r.Skipped, 1);  // Thunderbird's Local Folders
  EXPECT_EQ(f.Main.Accounts.Count(), 6);
  EXPECT_EQ(TIniFile(f.Main.Paths.IniFileName).ReadInteger("Options", "NumAccounts", 0), 6);

  const TAccountItem a1 = f.Stored(1);
  // Characters an account name (and its junk file) cannot hold are left out.
  EXPECT_EQ(a1.Name, "Alice Work alice@example.org");
  EXPECT_EQ(a1.Server, "pop.example.org");
  EXPECT_EQ(a1.Port, 995);
  EXPECT_EQ(a1.Login, "alice");
  EXPECT_EQ(a1.Password, "");
  EXPECT_EQ(a1.Protocol, "POP3");
  EXPECT_EQ(a1.TLS, "implicit");
  EXPECT_EQ(a1.SMTPServer, "smtp.example.org");
  EXPECT_EQ(a1.SMTPPort, 587);
  EXPECT_EQ(a1.SMTPSecurity, "starttls");
  EXPECT_TRUE(a1.SMTPAuth);
  EXPECT_FALSE(a1.Enabled);
  EXPECT_EQ(a1.Color, "clRed");
  // The IMAP accounts: their server, port and TLS, the inbox, pushed.
  for (const int n : {2, 6}) {
    const TAccountItem imap = f.Stored(n);
    SCOPED_TRACE(imap.Name);
    EXPECT_EQ(imap.Protocol, "IMAP");
    EXPECT_EQ(imap.Port, 993);
    EXPECT_EQ(imap.TLS, "implicit");
    EXPECT_EQ(imap.Folder, "INBOX");
    EXPECT_TRUE(imap.Push);
    EXPECT_FALSE(imap.Enabled);
    EXPECT_EQ(f.Main.Account(n).ProtocolObj, f.Main.Mail.ProtocolList.at(1).Plugin);
  }
  EXPECT_EQ(f.Stored(2).Server, "imap.example.org");
  EXPECT_EQ(f.Stored(2).Login, "alice");
  EXPECT_EQ(f.Stored(2).SMTPServer, "smtp.example.net");
  EXPECT_EQ(f.Stored(6).Server, "imap.example.com");
  const TAccountItem a3 = f.Stored(3);
  EXPECT_EQ(a3.Server, "mail.example.net");
  EXPECT_EQ(a3.TLS, "off");
  EXPECT_EQ(f.Stored(4).SMTPSecurity, "tls");
  EXPECT_EQ(f.Stored(5).TLS, "starttls");
  EXPECT_EQ(f.Stored(5).SMTPServer, "");

  // The window hears of the new accounts; there is no more welcome to show.
  EXPECT_EQ(f.UI.With("AddAccountTab").size(), 6u);
  EXPECT_EQ(f.UI.Last("ShowAccountPage"), "ShowAccountPage 1");
  EXPECT_FALSE(f.UI.With("Changed Accounts").empty());
  EXPECT_FALSE(f.Main.Run.FirstRun);
  // Bound to the built-in POP3, ready for a check once enabled.
  ASSERT_FALSE(f.Main.Mail.ProtocolList.empty());
  EXPECT_EQ(f.Main.Account(1).ProtocolObj, f.Main.Mail.ProtocolList[0].Plugin);
}

TEST(AccountImport, PresentAccountsAreNotImportedTwice) {
  TImportFixture f;
  // Present already, with the server's name in other letter case; a second account
  // with the same server and port but another login is a different account.
  TAccountItem& present = f.Main.Accounts.Add();
  present.Name = "Bob J\xC3\xA9r\xC3\xB4me";
  present.Server = "MAIL.example.net";
  present.Port = 110;
  present.Login = "bob";
  ASSERT_TRUE(SaveAccount(f.Main, 1));
  f.Request.ThunderbirdFolder = f.Home.Path() + ".thunderbird";  // the folder with profiles.ini

  TImportResult r = f.Import(TImportFrom::Thunderbird);
  EXPECT_EQ(r.Imported, 2);
  EXPECT_EQ(r.Skipped, 2);
  ASSERT_EQ(r.Lines.size(), 4u);
  EXPECT_EQ(r.Lines[2].Reason, "already present as account 1");
  EXPECT_EQ(DescribeImportLine(r.Lines[2]),
            "skipped: Bob J\xC3\xA9r\xC3\xB4me (bob@mail.example.net:110) from Thunderbird: already present "
            "as account 1");
  EXPECT_EQ(DescribeImportLine(r.Lines[0]),
            "imported: Alice Work alice@example.org (alice@pop.example.org:995, TLS implicit) from "
            "Thunderbird as account 2");
  EXPECT_EQ(DescribeImportLine(r.Lines[1]),
            "imported: Alice IMAP (alice@imap.example.org:993, IMAP, TLS implicit) from Thunderbird as "
            "account 3");

  // Again: everything is there now, nothing is written.
  const std::string before = f.Ini();
  r = f.Import(TImportFrom::Thunderbird);
  EXPECT_EQ(r.Imported, 0);
  EXPECT_EQ(r.Skipped, 4);
  EXPECT_EQ(f.Ini(), before);
  EXPECT_EQ(f.Main.Accounts.Count(), 3);
}

TEST(AccountImport, AnAccountInBothProgramsIsImportedOnce) {
  TStoreFixture f;
  TImportCandidate c;
  c.Pop3 = true;
  c.Server = "pop.example.org";
  c.Port = 110;
  c.Login = "alice";
  c.Source = "Thunderbird";
  TImportCandidate again = c;
  again.Source = "Evolution";
  again.Server = "POP.example.org";
  TImportResult r;
  ASSERT_TRUE(ImportAccounts(f.Main, {c, again}, false, r));
  EXPECT_EQ(r.Imported, 1);
  ASSERT_EQ(r.Lines.size(), 2u);
  EXPECT_EQ(r.Lines[1].Reason, "already present as account 1");
  EXPECT_EQ(f.Main.Account(1).Name, "alice@pop.example.org");  // no name in the source
}

TEST(AccountImport, DefaultOnlyTakesEachSourcesDefault) {
  TImportFixture f;
  const TImportResult r = f.Import(TImportFrom::Both, true);
  ASSERT_EQ(r.Lines.size(), 2u);
  EXPECT_EQ(r.Lines[0].Account.Key, "account1");        // Thunderbird's default account
  EXPECT_EQ(r.Lines[1].Account.Key, "1500000000.1.1");  // Evolution's first POP3 account
  EXPECT_EQ(r.Imported, 2);
}

TEST(AccountImport, EvolutionsDefaultComesFromTheDesktopSettings) {
  testsupport::TempDir home, schemas, data;
  WriteEvolution(home.Path());
  // Evolution's settings schema, compiled into a folder of the test's own, with the
  // in-memory settings store.
  Write(schemas.File("org.gnome.evolution-data-server.gschema.xml"),
        "<schemalist><schema id='org.gnome.evolution-data-server' path='/org/gnome/evolution-data-server/'>"
        "<key name='default-mail-account' type='s'><default>''</default></key></schema></schemalist>");
  ASSERT_EQ(std::system(("glib-compile-schemas '" + schemas.Path() + "'").c_str()), 0);
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("GSETTINGS_SCHEMA_DIR", schemas.Path().c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("HOME", home.Path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  GSettings* settings = g_settings_new("org.gnome.evolution-data-server");
  g_settings_set_string(settings, "default-mail-account", "2a-plain");
  g_object_unref(settings);

  TImportRequest request;  // the desktop's own sources folder
  request.From = TImportFrom::Evolution;
  std::vector<TImportCandidate> candidates;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(ReadImportSources(request, candidates, notes, error)) << error;
  setenv("HOME", oldHome.c_str(), 1);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_FALSE(candidates[0].Default);
  EXPECT_TRUE(candidates[1].Default);
  TStoreFixture f;
  TImportResult r;
  ASSERT_TRUE(ImportAccounts(f.Main, candidates, true, r));
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_EQ(r.Lines[0].Name, "dave");
}

TEST(AccountImport, SameNamesAreMadeDistinct) {
  TImportFixture f;
  TAccountItem& present = f.Main.Accounts.Add();
  present.Name = "carol@example.com";
  present.Server = "elsewhere";
  f.Import(TImportFrom::Evolution);
  EXPECT_EQ(f.Main.Account(2).Name, "carol@example.com (2)");
  EXPECT_EQ(f.Main.Account(3).Name, "dave");
  EXPECT_EQ(f.Main.Account(4).Name, "Work IMAP");
}

TEST(AccountImport, SourcesMissingOrUnreadable) {
  TImportFixture f;
  std::vector<TImportCandidate> candidates;
  std::vector<std::string> notes;
  std::string error;
  // One source missing beside a present one: left out with a note.
  f.Request.ThunderbirdFolder = f.Home.File("no-thunderbird");
  f.Request.From = TImportFrom::Both;
  ASSERT_TRUE(ReadImportSources(f.Request, candidates, notes, error)) << error;
  EXPECT_EQ(candidates.size(), 3u);
  ASSERT_EQ(notes.size(), 1u);
  // The only chosen source missing, or a present profile that cannot be read: errors.
  f.Request.From = TImportFrom::Thunderbird;
  EXPECT_FALSE(ReadImportSources(f.Request, candidates, notes, error));
  f.Request.ThunderbirdFolder = WriteThunderbird(f.Home.Path(), "garbage");
  f.Request.From = TImportFrom::Both;
  error.clear();
  EXPECT_FALSE(ReadImportSources(f.Request, candidates, notes, error));
  EXPECT_NE(error.find("prefs.js"), std::string::npos) << error;
}

TEST(AccountImport, AFullDiskImportsNothingAndCountsWhatWasNotSaved) {
  TImportFixture f;
  TFailingLayer layer;
  layer.FailWrite = true;
  TFileLayer::SetCurrent(&layer);
  const TImportResult r = f.Import(TImportFrom::Thunderbird);
  TFileLayer::SetCurrent(nullptr);
  EXPECT_EQ(r.Imported, 0);
  EXPECT_EQ(r.Unsaved, 3);  // both POP3 accounts and the IMAP one
  EXPECT_EQ(r.Skipped, 4);
  EXPECT_EQ(r.Lines[0].Reason, "the settings file could not be written");
  EXPECT_EQ(f.Main.Accounts.Count(), 0);
  EXPECT_EQ(f.Main.Accounts.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(f.Main.Paths.IniFileName));
  EXPECT_EQ(f.UI.Dialogs().size(), 3u);  // one for each account not saved
}

TEST(AccountImport, RefusedWhileBusy) {
  TImportFixture f;
  std::vector<TImportCandidate> candidates;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(ReadImportSources(f.Request, candidates, notes, error));
  TBusyScope busy(f.Main.Run.Busy, TBusyKind::Check);
  TImportResult r;
  EXPECT_FALSE(ImportAccounts(f.Main, candidates, false, r));
  EXPECT_EQ(f.Main.Accounts.Count(), 0);
}

}  // namespace
