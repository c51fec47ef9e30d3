// The data side of the accounts page: storing, comparing, the pending account, and
// deleting an account with the renumbering of accounts and rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../data/StoreFixture.h"
#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "commands/AccountEdit.h"
#include "store/AccountStore.h"
#include "store/RuleStore.h"

namespace {
// Accounts are numbered from 1, in the order Add is called. Add goes through AddPendingAccount, so
// each account starts from a new account's defaults. AddRule appends in order, so Rules.Items(i)
// is the rule from the i-th AddRule call.
struct AccountEdit : TStoreFixture, ::testing::Test {
  TAccountItem& Add(const std::string& name) {
    const int n = AddPendingAccount(Main);
    TAccountItem& a = Main.Account(n);
    a.Name = name;
    a.Server = name + ".example.org";
    return a;
  }
  TRuleItem& AddRule(const std::string& name, int account) {
    TRuleItem& r = Main.Rules.Add();
    r.Name = name;
    r.Account = account;
    return r;
  }
};

// The second argument of AccountPageDiffers is a zero-based tab, so 0 is account 1. Tabs -1 and 5
// match no account and give false here.
TEST_F(AccountEdit, PageValuesStoreAndReadBackWithPortsAndColours) {
  Add("first");
  TAccountPageValues v = AccountPageValues(Main.Account(1));
  EXPECT_FALSE(AccountPageDiffers(Main, 0, v));
  v.PortText = "99x";
  v.SMTPPortText = "";
  v.Color = 0x00F900;
  v.MailProgram = "";
  ApplyAccountPage(Main, 1, v);
  EXPECT_EQ(Main.Account(1).Port, -1);  // not a number stores -1
  EXPECT_EQ(Main.Account(1).SMTPPort, -1);
  // The typed 0x00F900 is stored by name, and that name reads back as 0x00FF00 below, so the
  // colour does not come back exactly as typed.
  EXPECT_EQ(Main.Account(1).Color, "clLime");
  // The stored -1 shows as an empty field, which compares as 110 and so differs.
  const TAccountPageValues shown = AccountPageValues(Main.Account(1));
  EXPECT_EQ(shown.PortText, "");
  EXPECT_EQ(shown.Color, 0x00FF00u);
  EXPECT_TRUE(AccountPageDiffers(Main, 0, shown));
  EXPECT_FALSE(AccountPageDiffers(Main, -1, shown));
  EXPECT_FALSE(AccountPageDiffers(Main, 5, shown));
}

// A server typed with its port or as an IPv6 literal is stored as host and port, and the
// page that shows what was typed does not count as changed afterwards.
TEST_F(AccountEdit, ServerFieldWithPortOrIpv6LiteralIsStoredAsHostAndPort) {
  Add("first");
  struct {
    const char* Server;
    const char* Port;
    const char* Host;
    int32_t StoredPort;
  } cases[] = {
      {"::1", "110", "::1", 110},
      {"[::1]:995", "110", "::1", 995},
      {"[2001:db8::5]", "995", "2001:db8::5", 995},
      {"pop.example.org:995", "", "pop.example.org", 995},
      {"pop.example.org", "995", "pop.example.org", 995},
  };
  // Each case is applied on top of the previous case's result on account 1. For example,
  // "[::1]:995" with port field 110 stores 995, because the port inside the server field wins.
  // "pop.example.org:995" with an empty port field also stores 995. A bare "::1" is not split at
  // its colons.
  for (const auto& c : cases) {
    TAccountPageValues v = AccountPageValues(Main.Account(1));
    v.Server = c.Server;
    v.PortText = c.Port;
    ApplyAccountPage(Main, 1, v);
    EXPECT_EQ(Main.Account(1).Server, c.Host) << c.Server;
    EXPECT_EQ(Main.Account(1).Port, c.StoredPort) << c.Server;
    // The page counts as unchanged while it still shows the server as typed, brackets and port
    // included.
    EXPECT_FALSE(AccountPageDiffers(Main, 0, v)) << c.Server;
    // Written back as one field (tarnwell-cli's listings), it reads as the same host and port.
    const TServerField back = SplitServerField(ServerFieldText(c.Host, c.StoredPort));
    EXPECT_EQ(back.Host, c.Host) << c.Server;
    EXPECT_EQ(back.Port, c.StoredPort) << c.Server;
  }
}

// Each case edits one field in a fresh copy of the stored account's values. Numbers compare by
// value: "0110" equals 110, and SMTP port "x" compares as 25, the stored default. The login
// compares case-sensitively, as "Alice" against "alice" shows.
TEST_F(AccountEdit, EveryFieldAndOnlyARealChangeCountsAsDiffering) {
  TAccountItem& a = Add("first");
  a.Login = "Alice";
  a.Color = "clRed";
  a.TLS = "starttls";
  struct TCase {
    const char* What;
    void (*Edit)(TAccountPageValues&);
    bool Differs;
  };
  const TCase cases[] = {
      {"nothing", [](TAccountPageValues&) {}, false},
      {"login case", [](TAccountPageValues& v) { v.Login = "alice"; }, true},
      {"name", [](TAccountPageValues& v) { v.Name = "other"; }, true},
      {"port same number", [](TAccountPageValues& v) { v.PortText = "0110"; }, false},
      {"port", [](TAccountPageValues& v) { v.PortText = "995"; }, true},
      {"smtp port not a number compares as 25", [](TAccountPageValues& v) { v.SMTPPortText = "x"; }, false},
      {"password", [](TAccountPageValues& v) { v.Password = "p"; }, true},
      {"colour", [](TAccountPageValues& v) { v.Color = 0xFF0000; }, true},
      {"enabled", [](TAccountPageValues& v) { v.Enabled = false; }, true},
      {"sound", [](TAccountPageValues& v) { v.Sound = "/a.wav"; }, true},
      {"program", [](TAccountPageValues& v) { v.MailProgram = "thunderbird"; }, true},
      {"interval", [](TAccountPageValues& v) { v.Interval = 0; }, true},
      {"protocol", [](TAccountPageValues& v) { v.Protocol = "pop3"; }, true},
      {"security", [](TAccountPageValues& v) { v.TLS = "off"; }, true},
      {"smtp security", [](TAccountPageValues& v) { v.SMTPSecurity = "tls"; }, true},
      {"smtp auth", [](TAccountPageValues& v) { v.SMTPAuth = true; }, true},
      {"challenges per check", [](TAccountPageValues& v) { v.ChallengeLimit = 10; }, true},
      {"authserv-id", [](TAccountPageValues& v) { v.AuthServId = "mx.example.org"; }, true},
  };
  for (const TCase& c : cases) {
    TAccountPageValues v = AccountPageValues(a);
    c.Edit(v);
    EXPECT_EQ(AccountPageDiffers(Main, 0, v), c.Differs) << c.What;
  }
}

// AddPendingAccount returns the new account's number, 2 after one account. RemovePendingAccount
// drops that pending account and leaves the earlier one as it was.
TEST_F(AccountEdit, NewAccountsStartWithTlsRequiredAndThePendingOneCanBeRemoved) {
  Add("first");
  const int n = AddPendingAccount(Main);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Main.Accounts.Count(), 2);
  const TAccountItem& a = Main.Account(2);
  EXPECT_EQ(a.Name, "NoName");
  EXPECT_EQ(a.Port, 110);
  EXPECT_EQ(a.SMTPPort, 25);
  EXPECT_EQ(a.Protocol, "POP3");
  EXPECT_EQ(a.Color, "clRed");
  EXPECT_EQ(a.TLS, "starttls");
  EXPECT_TRUE(a.Enabled);
  // A new account takes the first protocol in the list.
  EXPECT_EQ(a.ProtocolObj, Main.Mail.ProtocolList[0].Plugin);
  RemovePendingAccount(Main);
  EXPECT_EQ(Main.Accounts.Count(), 1);
  EXPECT_EQ(Main.Account(1).Name, "first");
}

// A rename moves the junk list file to the new name's file. The "/" does not reach the file name,
// so "New/name" gives Accounts/Newname.dat.
TEST_F(AccountEdit, RenamingMovesTheJunkFileAndItsEntriesSurvive) {
  TAccountItem& a = Add("Old: name");
  TJunkEntry e;
  e.Sender = "spam@example.org";
  e.Subject = "offer";
  e.FileName = "x.txt";
  a.JunkList.push_front(e);
  SaveJunkList(Main, 1);
  const std::string oldFile = JunkFileName(Main.Paths, "Old: name");
  ASSERT_TRUE(testsupport::ReadFile(oldFile).size() == 1040);
  TAccountPageValues v = AccountPageValues(a);
  v.Name = "New/name";
  ApplyAccountPage(Main, 1, v);
  struct stat st;
  // stat fails here, so the old file is gone rather than copied.
  EXPECT_NE(stat(oldFile.c_str(), &st), 0);
  EXPECT_EQ(JunkFileName(Main.Paths, "New/name"), Dir.File("Accounts/Newname.dat"));
  Main.Account(1).JunkList.clear();
  LoadJunkList(Main, 1);
  ASSERT_FALSE(Main.Account(1).JunkList.empty());
  EXPECT_EQ(Main.Account(1).JunkList.front().Sender, "spam@example.org");
}

// Both accounts' junk files are written first, so each file already exists before the renames.
TEST_F(AccountEdit, ARenameNeverTakesOrOverwritesAnotherAccountsJunkFile) {
  TJunkEntry e;
  e.FileName = "x.txt";
  for (const char* name : {"home", "work"}) {
    TAccountItem& a = Add(name);
    e.Sender = std::string(name) + "@example.org";
    a.JunkList.push_front(e);
  }
  SaveJunkList(Main, 1);
  SaveJunkList(Main, 2);
  // Renaming "home" to "work" leaves both files as they are.
  TAccountPageValues v = AccountPageValues(Main.Account(1));
  v.Name = "work";
  ApplyAccountPage(Main, 1, v);
  EXPECT_EQ(testsupport::ReadFile(JunkFileName(Main.Paths, "home")).size(), 1040u);
  EXPECT_NE(testsupport::ReadFile(JunkFileName(Main.Paths, "work")).find("work@example.org"),
            std::string::npos);
  // Two accounts named "work" now: renaming one of them does not take the shared file.
  v.Name = "private";
  ApplyAccountPage(Main, 1, v);
  EXPECT_EQ(testsupport::ReadFile(JunkFileName(Main.Paths, "work")).size(), 1040u);
  // Nothing is moved to the new name either.
  EXPECT_FALSE(FileExists(JunkFileName(Main.Paths, "private")));
}

// Deleting account 2 renumbers the rules: a rule on 3 becomes 2, a rule on 2 becomes -1, and rules
// on 1 and 0 stay as they are.
TEST_F(AccountEdit, DeletingAccountTwoOfThreeRenumbersAccountsAndRules) {
  Add("one");
  Add("two");
  Add("three");
  for (int n = 1; n <= 3; ++n) SaveAccount(Main, n);
  AddRule("all", 0);
  AddRule("on two", 2);
  AddRule("on three", 3);
  AddRule("on one", 1);
  // UI.DialogAnswers answers the confirmation in advance, and the question names the account.
  UI.DialogAnswers = {mrYes};
  ASSERT_TRUE(DeleteAccount(Main, 2));
  EXPECT_EQ(UI.Dialogs(), std::vector<std::string>{"Delete Account: two ?"});
  EXPECT_EQ(Main.Accounts.Count(), 2);
  EXPECT_EQ(Main.Account(2).Name, "three");
  EXPECT_EQ(Main.Rules.Items(0).Account, 0);
  EXPECT_EQ(Main.Rules.Items(1).Account, -1);  // matches no account any more
  EXPECT_EQ(Main.Rules.Items(2).Account, 2);
  EXPECT_EQ(Main.Rules.Items(3).Account, 1);
  EXPECT_EQ(UI.Count("Changed Accounts"), 1);
  // The file says the same: two accounts, "three" now in section 2, and the rules.
  TIniFile ini(Main.Paths.IniFileName);
  EXPECT_EQ(ini.ReadInteger("Options", "NumAccounts", 0), 2);
  EXPECT_EQ(ini.ReadString("Account2", "Name", ""), "three");
  Main.Rules.Clear();
  LoadRules(Main);
  ASSERT_EQ(Main.Rules.Count(), 4);
  EXPECT_EQ(Main.Rules.Items(2).Account, 2);
  EXPECT_EQ(Main.Rules.Items(1).Account, -1);
}

// Covers three refusals, and each leaves both accounts in place. The last account cannot be
// deleted, and only a message is shown, with no question asked. A No answer stops the deletion. A
// running check stops it even with Yes answered. None of the three reports "Changed Accounts".
TEST_F(AccountEdit, DeletingIsRefusedForTheLastAccountOnNoAndWhileBusy) {
  Add("only");
  EXPECT_FALSE(DeleteAccount(Main, 1));
  EXPECT_EQ(UI.Dialogs(), std::vector<std::string>{"Cannot delete last Account"});
  Add("second");
  UI.Calls.clear();
  UI.DialogAnswers = {mrNo};
  EXPECT_FALSE(DeleteAccount(Main, 2));
  EXPECT_EQ(Main.Accounts.Count(), 2);
  {
    // TBusyScope marks a check as running until the end of this block.
    TBusyScope busy(Main.Run.Busy, TBusyKind::Check);
    UI.DialogAnswers = {mrYes};
    EXPECT_FALSE(DeleteAccount(Main, 2));
  }
  EXPECT_EQ(Main.Accounts.Count(), 2);
  EXPECT_EQ(UI.Count("Changed Accounts"), 0);
}
}  // namespace
