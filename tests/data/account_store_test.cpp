/*
 * Tests for the account store: password scrambling and its legacy form, account colour text,
 * file-name cleaning, account sections in the settings file, viewed-id files and per-account junk
 * files. Each store test builds a TStoreFixture, whose paths point at a scratch folder, fills
 * Main.Accounts, then saves and reads back through the store functions and checks the files on
 * disk. Failures are injected by installing a local TFailingLayer with TFileLayer::SetCurrent.
 * Every test that does this resets the layer to nullptr right after the call under test, before
 * the layer goes out of scope.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreFixture.h"
#include "base/IniFile.h"
#include "mail/PluginProtocol.h"
#include "store/AccountStore.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

// The samples cover an empty password, one byte, 254 bytes, every byte from 1 to 255, UTF-8 text,
// and an embedded NUL with '=' and angle brackets.
TEST(PasswordScramble, RoundTripsAnyBytes) {
  std::string all;
  // i + 1 gives the bytes 1 through 255; NUL is covered by the last sample.
  for (int i = 0; i < 255; ++i) all += static_cast<char>(i + 1);
  for (const std::string& p : {std::string(), std::string("x"), std::string(254, 'a'), all,
                               std::string("pässwörd€"), std::string("\0\xff=<>", 5)}) {
    std::string stored = ScramblePassword(p);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored.front(), '<');
    EXPECT_EQ(stored.back(), '>');
    // Only passwords of four or more bytes are checked for appearing as plain text, since a
    // shorter one could turn up in the stored text by chance.
    if (p.size() >= 4) {
      EXPECT_EQ(stored.find(p), std::string::npos);
    }
    EXPECT_EQ(UnscramblePassword(stored), p) << p.size();
  }
  EXPECT_EQ(ScramblePassword(""), "<>");
  EXPECT_EQ(UnscramblePassword("<>"), "");
  // An empty string is in neither form and gives an empty password.
  EXPECT_EQ(UnscramblePassword(""), "");
}

TEST(PasswordScramble, LegacyFormAndDamagedBase64) {
  // Legacy form: each character is (stored - 0x11) xor 0x2B.
  std::string legacy;
  // This applies the inverse: xor with 0x2B, then add 0x11. For example, 'a' (0x61) xor 0x2B is
  // 0x4A, plus 0x11 gives 0x5B.
  for (char c : std::string("abc")) legacy += static_cast<char>((static_cast<uint8_t>(c) ^ 0x2B) + 0x11);
  EXPECT_EQ(UnscramblePassword(legacy), "abc");
  // Only a text both opening with "<" and closing with ">" is the current form.
  EXPECT_EQ(UnscramblePassword("<" + legacy).substr(1), "abc");
  // Decoding stops at the first character outside the alphabet: the prefix still decodes.
  std::string stored = ScramblePassword("secret");
  // This keeps '<' and the first four encoded characters, then adds characters outside the
  // alphabet and the closing '>'. Four base64 characters decode to three bytes, so only "sec"
  // comes back.
  std::string damaged = stored.substr(0, 5) + "!!>";
  EXPECT_EQ(UnscramblePassword(damaged), "sec");
}

// The low byte of the colour is red, so 0x0000FF is written clRed, and 0x00F900 is still written
// clLime. Other values are written as $00 plus six hex digits. Reading accepts names in any letter
// case, $ hex or decimal, and gives 0x808080 for empty or unknown text.
TEST(AccountColor, NamesAndHexRoundTrip) {
  EXPECT_EQ(ColorToAccountText(0x0000FF), "clRed");
  EXPECT_EQ(ColorToAccountText(0x00F900), "clLime");
  EXPECT_EQ(ColorToAccountText(0x123456), "$00123456");
  EXPECT_EQ(AccountTextToColor("clLime"), 0x00FF00u);
  EXPECT_EQ(AccountTextToColor("CLSKYBLUE"), 0xF0CAA6u);
  EXPECT_EQ(AccountTextToColor("$00123456"), 0x123456u);
  EXPECT_EQ(AccountTextToColor("255"), 255u);
  EXPECT_EQ(AccountTextToColor(""), 0x808080u);
  EXPECT_EQ(AccountTextToColor("purple-ish"), 0x808080u);
}

// Separators and reserved characters are dropped, not replaced, so "../../" becomes "...." and the
// result holds no separator.
TEST(AccountStore, CleanFileNameDropsReservedCharacters) {
  EXPECT_EQ(CleanFileName("a/b\\c:d*e?f\"g<h>i|j"), "abcdefghij");
  EXPECT_EQ(CleanFileName("../../etc/passwd"), "....etcpasswd");
}

// The Options and Plug-ins sections already in the file must survive the save, with NumAccounts
// written into Options after its Interval key.
TEST(AccountStore, AccountsRoundTripAndKeepOtherSections) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, "[Options]\nInterval=5\n[Plug-ins]\nCount=0\n");
  TAccountItem& a = f.Main.Accounts.Add();
  a.Name = "Büro";
  a.Server = "pop.example.org";
  a.SMTPServer = "smtp.example.org";
  a.Port = 995;
  a.SMTPPort = 587;
  a.Protocol = "POP3";
  a.Login = "me";
  a.Password = std::string(255, 'p');
  a.Color = "clRed";
  a.Enabled = false;
  a.Interval = 7;
  a.TLS = "implicit";
  a.SMTPSecurity = "starttls";
  a.SMTPAuth = true;
  ASSERT_TRUE(SaveAccount(f.Main, 1));
  std::string text = f.Ini();
  EXPECT_NE(text.find("[Plug-ins]\nCount=0\n"), std::string::npos);
  EXPECT_NE(text.find("Interval=5\nNumAccounts=1\n"), std::string::npos);
  // No run of 20 plain 'p' characters may appear, so the 255-byte password is not stored as it is.
  EXPECT_EQ(text.find(std::string(20, 'p')), std::string::npos);
  // The file holds account passwords, so its permissions must be owner read and write only.
  EXPECT_EQ(std::filesystem::status(f.Main.Paths.IniFileName).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  TAccountItem b;
  TIniFile ini(f.Main.Paths.IniFileName);
  ReadAccountSection(ini, 1, b);
  EXPECT_EQ(b.Name, a.Name);
  EXPECT_EQ(b.Server, a.Server);
  EXPECT_EQ(b.SMTPServer, a.SMTPServer);
  EXPECT_EQ(b.Port, 995);
  EXPECT_EQ(b.SMTPPort, 587);
  EXPECT_EQ(b.Login, "me");
  EXPECT_EQ(b.Password, a.Password);
  EXPECT_EQ(b.Color, "clRed");
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.Interval, 7);
  EXPECT_EQ(b.TLS, "implicit");
  EXPECT_EQ(b.SMTPSecurity, "starttls");
  EXPECT_TRUE(b.SMTPAuth);
}

// An empty section gives port 110, and "mailhost:995" with no Port key is split into server and
// port.
TEST(AccountStore, MissingSectionAndServerWithPort) {
  struct {
    const char* section;
    const char* server;
    int port;
  } cases[] = {
      {"", "", 110},
      {"Server=mailhost:995\n", "mailhost", 995},
      {"Server=mailhost:\nPort=120\n", "mailhost:", 120},
      {"Server=mailhost:abc\nPort=120\n", "mailhost", 110},
  };
  for (auto& c : cases) {
    TIniFile ini;
    ini.SetText(std::string("[Account1]\n") + c.section);
    TAccountItem a;
    ReadAccountSection(ini, 1, a);
    EXPECT_EQ(a.Server, c.server) << c.section;
    EXPECT_EQ(a.Port, c.port) << c.section;
  }
  // Reading a section that an empty file lacks gives the defaults checked below; it does not fail.
  TIniFile empty;
  TAccountItem a;
  ReadAccountSection(empty, 3, a);
  EXPECT_EQ(a.Name, "NoName");
  EXPECT_EQ(a.Protocol, "POP3");
  EXPECT_EQ(a.SMTPPort, 25);
  EXPECT_TRUE(a.Enabled);
  EXPECT_EQ(a.Interval, 2);
  EXPECT_EQ(a.TLS, "auto");
  EXPECT_EQ(a.SMTPSecurity, "none");
  EXPECT_FALSE(a.SMTPAuth);
}

// LoadAccount must replace Mail and ViewedIds with new empty objects, so Mail differs from the
// pointer held before. Protocol=imap4 is bound to the first plugin in ProtocolList.
TEST(AccountStore, LoadAccountGivesFreshListsAndBindsProtocol) {
  TStoreFixture f;
  WriteFile(f.Main.Paths.IniFileName, "[Options]\nNumAccounts=1\n[Account1]\nName=A\nProtocol=imap4\n");
  TAccountItem& a = f.Main.Accounts.Add();
  auto oldMail = a.Mail;
  LoadAccount(f.Main, 1);
  ASSERT_TRUE(a.ViewedIds && a.Mail);
  EXPECT_NE(a.Mail, oldMail);
  EXPECT_TRUE(a.ViewedIds->empty());
  ASSERT_FALSE(f.Main.Mail.ProtocolList.empty());
  EXPECT_EQ(a.ProtocolObj, f.Main.Mail.ProtocolList[0].Plugin);
}

// Names match with letter case, and a name that is not found, or an empty one, gives index 0.
TEST(AccountStore, ProtocolNamesCompareExactly) {
  std::vector<std::string> names{"POP3", "IMAP4"};
  EXPECT_EQ(FindProtocolIndex(names, "IMAP4"), 1);
  EXPECT_EQ(FindProtocolIndex(names, "imap4"), 0);
  EXPECT_EQ(FindProtocolIndex(names, ""), 0);
}

// With RememberViewed off, saving writes nothing. With it on, each non-empty list is written one
// id per CRLF line, and an empty list leaves an existing file alone. Loading accepts CRLF, LF or
// CR line ends, with or without a final one. With the setting off, loading leaves the list in
// memory unchanged.
TEST(AccountStore, ViewedIdsOnlyWithRememberViewed) {
  TStoreFixture f;
  for (int i = 0; i < 2; ++i) f.Main.Accounts.Add().ViewedIds = std::make_shared<TViewedIds>();
  *f.Main.Account(1).ViewedIds = {"1234<a@b>", "5678<c@d>"};
  // Account 2's list stays empty, so this file shows that the save neither overwrites nor removes
  // it.
  WriteFile(ViewedIdsFileName(f.Main, 2), "old\r\n");

  f.Main.Settings.RememberViewed = false;
  ASSERT_TRUE(SaveViewedIds(f.Main));
  EXPECT_FALSE(std::filesystem::exists(ViewedIdsFileName(f.Main, 1)));

  f.Main.Settings.RememberViewed = true;
  ASSERT_TRUE(SaveViewedIds(f.Main));
  EXPECT_EQ(ReadFile(f.Dir.File("Account_1.ids")), "1234<a@b>\r\n5678<c@d>\r\n");
  EXPECT_EQ(ReadFile(f.Dir.File("Account_2.ids")), "old\r\n");  // empty list: file untouched

  for (const char* text : {"a\r\nb\r\n", "a\nb", "a\rb\r"}) {
    WriteFile(ViewedIdsFileName(f.Main, 1), text);
    LoadViewedIds(f.Main, 1);
    EXPECT_EQ(*f.Main.Account(1).ViewedIds, (TViewedIds{"a", "b"})) << text;
  }
  f.Main.Settings.RememberViewed = false;
  *f.Main.Account(2).ViewedIds = {"keep"};
  LoadViewedIds(f.Main, 2);
  EXPECT_EQ(*f.Main.Account(2).ViewedIds, (TViewedIds{"keep"}));
}

TEST(AccountStore, FailedViewedIdsWriteShowsErrorOnceAndStops) {
  TStoreFixture f;
  // Both accounts have an id to write, so stopping after the first failure is what keeps account
  // 2's file from being created.
  for (int i = 0; i < 2; ++i) f.Main.Accounts.Add().ViewedIds = std::make_shared<TViewedIds>(TViewedIds{"k"});
  f.Main.Settings.RememberViewed = true;
  TFailingLayer layer;
  layer.FailWrite = true;
  TFileLayer::SetCurrent(&layer);
  EXPECT_FALSE(SaveViewedIds(f.Main));
  TFileLayer::SetCurrent(nullptr);
  EXPECT_EQ(f.UI.Dialogs().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(ViewedIdsFileName(f.Main, 2)));
}

namespace {
// A junk entry with a fixed sender, date and size; the file name comes from the subject.
TJunkEntry Junk(const std::string& subject) {
  TJunkEntry e;
  e.Sender = "s@x";
  e.Subject = subject;
  e.FileName = subject + ".eml";
  e.Date = 45000.5;
  e.SizeKB = 3;
  return e;
}
std::vector<std::string> Subjects(const TAccountItem& a) {
  std::vector<std::string> r;
  for (const TJunkEntry& e : a.JunkList) r.push_back(e.Subject);
  return r;
}
}  // namespace

// Pushing three, two, one to the front gives the list one, two, three, so the file's first record
// is "one". Loading pushes each record to the front again, so the list comes back reversed as
// three, two, one.
TEST(AccountStore, JunkListRoundTripsReversedAndEmptyRemovesFile) {
  TStoreFixture f;
  TAccountItem& a = f.Main.Accounts.Add();
  a.Name = "Home/Work: A";
  for (const char* s : {"three", "two", "one"}) a.JunkList.push_front(Junk(s));
  SaveJunkList(f.Main, 1);
  // The account name loses '/' and ':' and becomes "HomeWork A.dat" in the Accounts subfolder.
  std::string path = f.Dir.File("Accounts/HomeWork A.dat");
  EXPECT_EQ(JunkFileName(f.Main.Paths, a.Name), path);
  std::string data = ReadFile(path);
  // Records have a fixed size, so the file is exactly three records long.
  ASSERT_EQ(data.size(), 3 * TJunkEntry::RecordSize);
  EXPECT_EQ(TJunkEntry::FromRecord(reinterpret_cast<const uint8_t*>(data.data())).Subject, "one");

  a.JunkList.clear();
  LoadJunkList(f.Main, 1);
  // The front of the loaded list is the file's last record.
  EXPECT_EQ(Subjects(a), (std::vector<std::string>{"three", "two", "one"}));

  // A broken tail (not a whole record) keeps what was read.
  WriteFile(path, data + std::string(100, 'x'));
  a.JunkList.clear();
  // The 100 trailing bytes make no whole record and add no entry.
  LoadJunkList(f.Main, 1);
  EXPECT_EQ(Subjects(a).size(), 3u);

  a.JunkList.clear();
  SaveJunkList(f.Main, 1);
  // Saving an empty list removes the file instead of leaving an empty one.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// RenameJunkFile moves the file to the cleaned new name, so "New:1" becomes New1.dat. A failed
// rename during the next save leaves the old bytes in place and shows no dialog.
TEST(AccountStore, JunkFileFollowsRenameAndSurvivesFailedWrite) {
  TStoreFixture f;
  TAccountItem& a = f.Main.Accounts.Add();
  a.Name = "Old";
  a.JunkList.push_front(Junk("x"));
  SaveJunkList(f.Main, 1);
  // It is called with both names before the account's Name is changed.
  RenameJunkFile(f.Main, "Old", "New:1");
  EXPECT_FALSE(std::filesystem::exists(f.Dir.File("Accounts/Old.dat")));
  a.Name = "New:1";
  std::string before = ReadFile(f.Dir.File("Accounts/New1.dat"));
  EXPECT_EQ(before.size(), TJunkEntry::RecordSize);

  a.JunkList.push_front(Junk("y"));
  TFailingLayer layer;
  layer.FailRename = true;
  TFileLayer::SetCurrent(&layer);
  SaveJunkList(f.Main, 1);
  TFileLayer::SetCurrent(nullptr);
  // The file still matches the one-record contents, so the two-record save did not replace it.
  EXPECT_EQ(ReadFile(f.Dir.File("Accounts/New1.dat")), before);
  EXPECT_TRUE(f.UI.Dialogs().empty());
}
