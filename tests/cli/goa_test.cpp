// Accounts of GNOME Online Accounts end to end: a stand-in service on a private bus with
// one OAuth2 and one password mail account; the import from the command line and in this
// process; the imported accounts logging in to Dovecot (oauth2 password database behind
// a small introspection endpoint) with what the service gives at each login.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "Dovecot.h"
#include "GoaStandIn.h"
#include "KeyringDaemon.h"
#include "LocalHttpServer.h"
#include "RecordingUI.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "check/AccountTest.h"
#include "check/ConnectAccount.h"
#include "commands/AccountImport.h"
#include "mail/ConnectionError.h"
#include "mail/ImapPlugin.h"
#include "mail/PluginPOP3.h"
#include "platform/Goa.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/OAuthTokens.h"
#include "store/SettingsStore.h"

using testsupport::GoaStandIn;
using testsupport::GoaStandInAccount;
using testsupport::KeyringDaemon;

namespace {
const char* const kOAuthId = "account_1700000000_0";
const char* const kPasswordId = "account_1700000001_1";

std::vector<GoaStandInAccount> GoaMailAccounts(int imapPort) {
  GoaStandInAccount oauth;
  oauth.Id = kOAuthId;
  oauth.EmailAddress = "alice@example.org";
  oauth.ImapHost = "127.0.0.1:" + std::to_string(imapPort);
  oauth.ImapUserName = "alice";
  oauth.ImapUseSsl = false;
  oauth.ImapUseTls = true;
  oauth.SmtpHost = "smtp.example.org";
  oauth.SmtpUserName = "alice";
  oauth.Token = "goa-access-1";
  oauth.ExpiresIn = 3629;  // "60 min" left for the next half minute
  GoaStandInAccount password;
  password.Id = kPasswordId;
  password.ProviderName = "IMAP and SMTP";
  password.EmailAddress = "bob@example.net";
  password.ImapHost = "imap.example.net";
  password.ImapUserName = "alice";
  password.SmtpHost = "smtp.example.net:2525";
  password.SmtpUseTls = false;
  password.OAuth2 = false;
  password.Password = "secret";
  password.SmtpPassword = "smtp-secret";
  return {oauth, password};
}

// The introspection endpoint Dovecot asks: the tokens it calls active belong to alice.
struct TIntrospection {
  std::mutex Lock;
  std::set<std::string> Active = {"goa-access-1", "goa-access-2"};
  testsupport::LocalHttpServer Server{[this](const testsupport::THttpRequest& r) {
    std::lock_guard<std::mutex> lock(Lock);
    const bool active = Active.count(testsupport::FormValue(r.Body, "token")) > 0;
    return testsupport::THttpResponse{
        200, "application/json", active ? R"({"active":true,"username":"alice"})" : R"({"active":false})"};
  }};
};

// The port's record with the sign-in notices the window would send.
struct TSignInUI : TRecordingUI {
  std::vector<int> SignInNotices;
  void NotifySignInNeeded(int account) override { SignInNotices.push_back(account); }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
}  // namespace

TEST(GoaImport, TheCommandLineListsAndImportsTheMailAccountsWithoutASecret) {
  if (!KeyringDaemon::Available()) GTEST_SKIP() << "dbus-run-session is not installed";
  KeyringDaemon bus(false);
  GoaStandIn goa(bus.BusAddress(), GoaMailAccounts(1143));
  testsupport::TempDir data, home;
  const testsupport::TEnv env = {{"DBUS_SESSION_BUS_ADDRESS", bus.BusAddress()}};

  testsupport::TRun r = testsupport::RunProgram(
      "tarnwell-cli", {"import-accounts", "--from", "goa", data.Path()}, home.Path(), "", env);
  ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_TRUE(Contains(r.Out,
                       "imported: alice@example.org (IMAP alice@127.0.0.1:1143, TLS starttls; SMTP "
                       "smtp.example.org:587, starttls; OAuth2 token from GNOME Online Accounts)"))
      << r.Out;
  EXPECT_TRUE(Contains(r.Out,
                       "imported: bob@example.net (IMAP alice@imap.example.net:993, TLS implicit; SMTP "
                       "smtp.example.net:2525, none; password from GNOME Online Accounts)"))
      << r.Out;
  EXPECT_TRUE(Contains(r.Out, "2 imported, 0 skipped")) << r.Out;
  EXPECT_FALSE(Contains(r.Out, "enter each one's password")) << r.Out;
  // Listing asks for nothing secret, and nothing secret is stored.
  EXPECT_EQ(goa.TokenRequests(kOAuthId), 0);
  EXPECT_EQ(goa.PasswordRequests(kPasswordId), 0);
  const std::string settings = testsupport::ReadFile(data.File("Tarnwell 1.0.ini"));
  for (const char* stored : {"GoaAccount=account_1700000000_0", "GoaAccount=account_1700000001_1",
                             "OAuthProvider=goa", "SignIn=oauth2", "SignIn=password", "Protocol=IMAP"})
    EXPECT_TRUE(Contains(settings, stored)) << stored << "\n" << settings;
  EXPECT_FALSE(Contains(settings, "goa-access")) << settings;
  EXPECT_FALSE(Contains(settings, "secret")) << settings;

  // The same accounts again are not added twice.
  r = testsupport::RunProgram("tarnwell-cli", {"import-accounts", "--from", "goa", data.Path()}, home.Path(),
                              "", env);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Out, "0 imported, 2 skipped")) << r.Out;
  EXPECT_TRUE(Contains(r.Out, "already present as account 1")) << r.Out;

  // A desktop without the service: the import says so and changes nothing.
  KeyringDaemon empty(false);
  r = testsupport::RunProgram("tarnwell-cli", {"import-accounts", "--from", "goa", data.Path()}, home.Path(),
                              "", {{"DBUS_SESSION_BUS_ADDRESS", empty.BusAddress()}});
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contains(r.Err, "GNOME Online Accounts is not running")) << r.Err;
  EXPECT_EQ(testsupport::ReadFile(data.File("Tarnwell 1.0.ini")), settings);
}

class GoaLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::Dovecot::Available() || !KeyringDaemon::Available())
      GTEST_SKIP() << "Dovecot or dbus-run-session is not installed";
    Bus = std::make_unique<KeyringDaemon>(false);
    testsupport::Dovecot::TOptions options;
    options.OAuth2IntrospectionUrl = Introspection.Server.Url("/introspect");
    options.Imap = true;
    Server = std::make_unique<testsupport::Dovecot>(options);
    Server->AddMessage("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
    Goa = std::make_unique<GoaStandIn>(Bus->BusAddress(), GoaMailAccounts(Server->PlainPort()));
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Settings.TimeOut = 20;
    TImportRequest request;
    request.From = TImportFrom::Goa;
    std::vector<TImportCandidate> candidates;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(ReadImportSources(request, candidates, notes, error)) << error;
    TImportResult result;
    ASSERT_TRUE(ImportAccounts(Main, candidates, false, result));
    ASSERT_EQ(result.Imported, 2);
    // The service names IMAP servers; the same login over POP3 is what is checked here.
    for (int n = 1; n <= 2; ++n) {
      TAccountItem& a = Main.Account(n);
      a.Protocol = "POP3";
      a.Server = "127.0.0.1";
      a.Port = Server->PlainPort();
      a.TLS = "off";
      ASSERT_TRUE(SaveAccount(Main, n));
      BindProtocol(Main, n);
    }
  }

  // Logs account n in, counts its messages and logs out; the mechanism used.
  std::string LogIn(int n) {
    ConnectAccount(Main, n);
    EXPECT_EQ(Main.Account(n).ProtocolObj->CheckMessages(), 1);
    const std::string mechanism = dynamic_cast<TPluginPOP3&>(*Main.Account(n).ProtocolObj).Mechanism;
    Main.Account(n).ProtocolObj->Disconnect();
    return mechanism;
  }
  std::string RefusedLogIn(int n) {
    try {
      ConnectAccount(Main, n);
      Main.Account(n).ProtocolObj->Disconnect();
    } catch (const EConnectionError& e) {
      return e.what();
    }
    return "logged in";
  }

  TIntrospection Introspection;
  std::unique_ptr<KeyringDaemon> Bus;
  std::unique_ptr<testsupport::Dovecot> Server;
  std::unique_ptr<GoaStandIn> Goa;
  testsupport::TempDir Dir;
  TSignInUI UI;
  TPopMain Main{UI};
};

TEST_F(GoaLogin, AskTheServiceAtEachLoginAndWaitForItsSignInWhenRefused) {
  ASSERT_TRUE(IsGoaTokenAccount(Main.Account(1)));
  EXPECT_EQ(LogIn(1), "OAUTHBEARER");
  EXPECT_EQ(LogIn(1), "OAUTHBEARER");
  EXPECT_EQ(Goa->TokenRequests(kOAuthId), 2);  // a fresh token each time
  EXPECT_EQ(LogIn(2), "USER/PASS");
  EXPECT_EQ(Goa->PasswordRequests(kPasswordId), 1);
  EXPECT_EQ(Main.Account(2).Password, "");  // never kept
  // The challenge mail's SMTP login asks for the service's SMTP password the same way.
  EXPECT_EQ(SmtpPasswordFor(Main.Account(2)), "smtp-secret");
  EXPECT_EQ(Goa->PasswordRequests(kPasswordId), 2);

  // A token the server refuses: asked once more, then the account waits for a sign-in.
  Goa->SetToken(kOAuthId, "goa-stale", 3600);
  EXPECT_TRUE(Contains(RefusedLogIn(1), "Sign-in needed"));
  EXPECT_TRUE(Main.Account(1).SignInNeeded);
  EXPECT_EQ(Goa->TokenRequests(kOAuthId), 4);
  EXPECT_EQ(UI.SignInNotices, std::vector<int>{1});

  // The service itself wants the user: "sign in again" names where.
  Goa->SetAttentionNeeded(kOAuthId, true);
  const std::string why = RefusedLogIn(1);
  EXPECT_TRUE(Contains(why, "Sign-in needed: GNOME Online Accounts needs the account signed in again"))
      << why;
  std::string error;
  const auto noBrowser = [](const std::string&) {
    ADD_FAILURE() << "a browser was opened for an account of GNOME Online Accounts";
    return false;
  };
  EXPECT_FALSE(SignInAccount(Main, 1, noBrowser, 1000, nullptr, error));
  EXPECT_TRUE(Main.Account(1).SignInNeeded);
  EXPECT_EQ(UI.SignInNotices, std::vector<int>{1});  // told once, not at every failed check

  // Signed in again there: "Sign in..." takes the new token and the check works again.
  Goa->SetAttentionNeeded(kOAuthId, false);
  Goa->SetToken(kOAuthId, "goa-access-2", 3600);
  ASSERT_TRUE(SignInAccount(Main, 1, noBrowser, 1000, nullptr, error)) << error;
  EXPECT_FALSE(Main.Account(1).SignInNeeded);
  EXPECT_EQ(LogIn(1), "OAUTHBEARER");
  // Refused again after that: a new notice.
  Goa->SetToken(kOAuthId, "goa-stale", 3600);
  RefusedLogIn(1);
  EXPECT_EQ(UI.SignInNotices, (std::vector<int>{1, 1}));

  // The service gone from the desktop: its reason, not an empty password sent.
  Goa.reset();
  EXPECT_TRUE(Contains(RefusedLogIn(2), "GNOME Online Accounts is not running")) << RefusedLogIn(2);
}

// Over IMAP, as imported: AUTHENTICATE with the token the service gives, asked at each
// login.
TEST_F(GoaLogin, AnImportedAccountLogsInOverImapWithTheServicesToken) {
  TAccountItem& a = Main.Account(1);
  a.Protocol = "IMAP";
  a.Port = Server->ImapPort();
  ASSERT_TRUE(SaveAccount(Main, 1));
  BindProtocol(Main, 1);
  for (int round = 1; round <= 2; ++round) {
    ConnectAccount(Main, 1);
    EXPECT_EQ(Main.Account(1).ProtocolObj->CheckMessages(), 1);
    EXPECT_EQ(dynamic_cast<TPluginIMAP&>(*Main.Account(1).ProtocolObj).Mechanism, "OAUTHBEARER");
    Main.Account(1).ProtocolObj->Disconnect();
    EXPECT_EQ(Goa->TokenRequests(kOAuthId), round);
  }
}

TEST_F(GoaLogin, TestAccountReportsTheMechanismAndTheTokensSourceNeverTheToken) {
  struct TCase {
    int Account;
    const char* Lines;
  };
  const TCase cases[] = {
      {1, "Login mechanism: OAUTHBEARER\r\nSign-in token: GNOME Online Accounts, expires in 60 min\r\n"},
      {2, "Login mechanism: USER/PASS\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Account);
    const TAccountTestResult r = TestAccount(Main, Main.Account(c.Account));
    EXPECT_TRUE(r.LoggedIn) << r.Report;
    EXPECT_TRUE(Contains(r.Report, c.Lines)) << r.Report;
    EXPECT_EQ(Contains(r.Report, "Sign-in token"), c.Account == 1) << r.Report;
    EXPECT_FALSE(Contains(r.Report, "goa-access")) << r.Report;
    EXPECT_FALSE(Contains(r.Report, "secret")) << r.Report;
  }
}

TEST_F(GoaLogin, TheHeadlessCheckLogsInAndShowsNoSecret) {
  ASSERT_TRUE(SaveOptions(Main));
  testsupport::TempDir home;
  const testsupport::TRun r =
      testsupport::RunProgram("tarnwell-cli", {"check", Dir.Path(), "--json"}, home.Path(), "",
                              {{"DBUS_SESSION_BUS_ADDRESS", Bus->BusAddress()}});
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_FALSE(Contains(r.Out, "\"error\":true")) << r.Out;
  // Each login asked the service (the check's, and the deletion's of what it filtered).
  EXPECT_GE(Goa->TokenRequests(kOAuthId), 1);
  EXPECT_GE(Goa->PasswordRequests(kPasswordId), 1);
  for (const std::string& text : {r.Out, r.Err, testsupport::ReadFile(Dir.File("Tarnwell 1.0.ini"))}) {
    EXPECT_FALSE(Contains(text, "goa-access")) << text;
    EXPECT_FALSE(Contains(text, "secret")) << text;
  }
}
