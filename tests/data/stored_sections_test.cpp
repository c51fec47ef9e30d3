// The stored sections against files written by hand from the documented key names and
// defaults (fixtures/settings.ini, fixtures/rules.ini): a key that is renamed, dropped,
// moved or read with another default in the key tables changes how the files of
// existing users read, and fails here.
#include <gtest/gtest.h>

#include <string>

#include "TestPaths.h"
#include "base/IniFile.h"
#include "model/AccountItem.h"
#include "model/RuleItem.h"
#include "model/Settings.h"
#include "store/AccountStore.h"
#include "store/RuleStore.h"
#include "store/SettingsStore.h"

namespace {
std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourceDir() + "/tests/data/fixtures/" + name);
}

TIniFile FixtureIni(const std::string& name) {
  TIniFile ini;
  ini.SetText(Fixture(name));
  return ini;
}

// The records of the fixtures' first account and rule: every field away from its default.
TAccountItem SampleAccount() {
  TAccountItem a;
  a.Name = "Home";
  a.Server = "pop.example.org";
  a.SMTPServer = "smtp.example.org";
  a.Port = 995;
  a.SMTPPort = 587;
  a.Protocol = "POP3";
  a.Login = "alice";
  a.Password = "";
  a.MailProgram = "thunderbird -compose";
  a.Sound = "/home/alice/new.wav";
  a.Color = "clRed";
  a.Enabled = false;
  a.Interval = 15;
  a.TLS = "implicit";
  a.TLSOfferedBy = "pop.example.org";
  a.SMTPSecurity = "starttls";
  a.SMTPAuth = true;
  a.Folder = "Lists/Work";
  a.JunkAction = "junk";
  a.Push = false;
  a.KeyringId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  a.SignIn = "oauth2";
  a.OAuthProvider = "google";
  return a;
}

TRuleItem SampleRule() {
  TRuleItem r;
  r.Name = "Newsletters";
  r.Enabled = true;
  r.NewOnly = true;
  r.Account = 2;
  r.Area = RuleArea::FromAddress;
  r.Compare = RuleCompare::NotContains;
  r.Text = "*@news.example.org";
  r.Wav = "/home/alice/ping.wav";
  r.Delete = true;
  r.Ignore = true;
  r.EXE = "notify-send rule";
  r.Important = true;
  r.Spam = true;
  r.Protect = true;
  r.Log = false;
  return r;
}

const char kNoSound[] = "/nonexistent-program-folder/";
}  // namespace

// Options and an account read from a file without them are the defaults; written, they
// and a full account are the hand-written settings file, key for key and in its order.
TEST(StoredSections, WrittenSettingsAreTheHandWrittenFile) {
  const TIniFile empty;
  TSettings options;
  options.Interval = 99;  // reading gives every key its default
  options.Password = "set";
  ReadOptions(empty, options, kNoSound, false);
  TAccountItem missing;
  ReadAccountSection(empty, 2, missing);

  TIniFile written;
  WriteOptions(written, options);
  WriteAccountSection(written, 1, SampleAccount());
  WriteAccountSection(written, 2, missing);
  EXPECT_EQ(written.Text(), Fixture("settings.ini"));
}

TEST(StoredSections, WrittenRulesAreTheHandWrittenFile) {
  TRuleItem missing;
  missing.Log = false;
  ReadRuleSection(TIniFile(), 2, false, missing);
  TIniFile written;
  WriteRuleSection(written, 1, SampleRule());
  WriteRuleSection(written, 2, missing);
  EXPECT_EQ(written.Text(), Fixture("rules.ini"));
}

// Each key of the hand-written files is read into its field: written back, every
// section is the same text again (a key read under another name would read its
// default, which the changed options, the first account and the first rule never hold).
TEST(StoredSections, HandWrittenFilesReadBackKeyForKey) {
  // Every option away from its default (the password aside: the scramble has its own test).
  TSettings changed;
  ReadOptions(FixtureIni("options-changed.ini"), changed, kNoSound, false);
  TIniFile changedWritten;
  WriteOptions(changedWritten, changed);
  EXPECT_EQ(changedWritten.Text(), Fixture("options-changed.ini"));

  const TIniFile settings = FixtureIni("settings.ini");
  TSettings options;
  ReadOptions(settings, options, kNoSound, false);
  TIniFile written;
  WriteOptions(written, options);
  for (int n = 1; n <= 2; ++n) {
    TAccountItem a;
    ReadAccountSection(settings, n, a);
    WriteAccountSection(written, n, a);
  }
  EXPECT_EQ(written.Text(), Fixture("settings.ini"));

  const TIniFile rules = FixtureIni("rules.ini");
  TIniFile rulesWritten;
  for (int k = 1; k <= 2; ++k) {
    TRuleItem r;
    ReadRuleSection(rules, k, false, r);
    WriteRuleSection(rulesWritten, k, r);
  }
  EXPECT_EQ(rulesWritten.Text(), Fixture("rules.ini"));
}
