// The program's own OAuth2 sign-in end to end, with no real provider: a stand-in
// authorization server (authorize, token and introspection endpoints on 127.0.0.1), a
// "browser" that follows its redirect to the program's loopback address, the refresh
// token in a real gnome-keyring, and Dovecot checking the access token with its oauth2
// password database.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "Dovecot.h"
#include "ImapAccount.h"
#include "KeyringDaemon.h"
#include "LocalHttpServer.h"
#include "Pop3Account.h"
#include "RecordingUI.h"
#include "RunProgram.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "check/AccountTest.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"
#include "mail/OAuth.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/OAuthTokens.h"
#include "store/PasswordStore.h"
#include "store/SettingsStore.h"

using testsupport::FormValue;
using testsupport::THttpRequest;
using testsupport::THttpResponse;

namespace {
// The stand-in provider. The authorization endpoint redirects at once (the user
// "consents"), remembering the PKCE challenge; the token endpoint checks the code, the
// verifier and the redirect address, and hands out numbered access tokens.
struct TFakeProvider {
  std::mutex Lock;
  std::string Challenge, RedirectUri, ForgedState;
  std::set<std::string> ActiveAccess;  // what the introspection endpoint calls active
  std::string Refresh = "refresh-1";
  bool RefreshRevoked = false;
  int Issued = 0, Refreshes = 0;
  std::vector<std::string> TokenErrors;

  testsupport::LocalHttpServer Server{[this](const THttpRequest& r) { return Answer(r); }};

  THttpResponse Answer(const THttpRequest& r) {
    std::lock_guard<std::mutex> lock(Lock);
    const std::string path = r.Target.substr(0, r.Target.find('?'));
    const std::string query =
        r.Target.find('?') == std::string::npos ? "" : r.Target.substr(r.Target.find('?') + 1);
    if (path == "/authorize") {
      if (FormValue(query, "client_id") != "tarnwell-test-client" ||
          FormValue(query, "code_challenge_method") != "S256" || FormValue(query, "response_type") != "code")
        return {400, "text/plain", "bad request"};
      Challenge = FormValue(query, "code_challenge");
      RedirectUri = FormValue(query, "redirect_uri");
      const std::string state = ForgedState.empty() ? FormValue(query, "state") : ForgedState;
      return {302, "text/plain", "", RedirectUri + "?code=the-code&state=" + state};
    }
    if (path == "/token") {
      const std::string grant = FormValue(r.Body, "grant_type");
      if (grant == "authorization_code") {
        if (FormValue(r.Body, "code") != "the-code" || FormValue(r.Body, "redirect_uri") != RedirectUri ||
            PkceChallenge(FormValue(r.Body, "code_verifier")) != Challenge) {
          TokenErrors.push_back("code exchange refused");
          return {400, "application/json", R"({"error":"invalid_grant"})"};
        }
        return Tokens(true);
      }
      if (grant == "refresh_token") {
        ++Refreshes;
        if (RefreshRevoked || FormValue(r.Body, "refresh_token") != Refresh)
          return {400, "application/json", R"({"error":"invalid_grant"})"};
        return Tokens(false);
      }
      return {400, "application/json", R"({"error":"unsupported_grant_type"})"};
    }
    if (path == "/introspect") {
      const bool active = ActiveAccess.count(FormValue(r.Body, "token")) > 0;
      return {200, "application/json",
              active ? R"({"active":true,"username":"alice"})" : R"({"active":false})"};
    }
    return {400, "text/plain", "unknown"};
  }
  THttpResponse Tokens(bool withRefresh) {
    const std::string access = "access-" + std::to_string(++Issued);
    ActiveAccess.insert(access);
    return {200, "application/json",
            R"({"access_token":")" + access + R"(","token_type":"Bearer","expires_in":3600)" +
                (withRefresh ? R"(,"refresh_token":")" + Refresh + "\"" : std::string()) + "}"};
  }
  // Every access token handed out so far stops working (they "expired").
  void ExpireAccessTokens() {
    std::lock_guard<std::mutex> lock(Lock);
    ActiveAccess.clear();
  }
};

// The browser: follows the authorization address and its redirect on a thread of its
// own, as the real one runs beside the program.
struct TFollowingBrowser {
  std::thread Thread;
  long FinalStatus = 0;
  bool Open(const std::string& url) {
    Thread = std::thread([this, url] {
      CURL* c = curl_easy_init();
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
      curl_easy_setopt(
          c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
      if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &FinalStatus);
      curl_easy_cleanup(c);
    });
    return true;
  }
  ~TFollowingBrowser() {
    if (Thread.joinable()) Thread.join();
  }
};

class OAuthSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::Dovecot::Available() || !testsupport::KeyringDaemon::Available())
      GTEST_SKIP() << "Dovecot or gnome-keyring is not installed";
    Keyring = std::make_unique<testsupport::KeyringDaemon>();
    testsupport::Dovecot::TOptions options;
    options.Imap = true;
    options.OAuth2IntrospectionUrl = Provider.Server.Url("/introspect");
    Server = std::make_unique<testsupport::Dovecot>(options);
    Server->AddMessage("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
    SetSecretStore(MakeSecretServiceStore(false));
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Settings.TimeOut = 20;
    Main.Settings.OAuthCustomClientId = "tarnwell-test-client";
    Main.Settings.OAuthCustomAuthorizeUrl = Provider.Server.Url("/authorize");
    Main.Settings.OAuthCustomTokenUrl = Provider.Server.Url("/token");
    Main.Settings.OAuthCustomScope = "mail offline_access";
    TAccountItem& a = testsupport::AddPop3Account(Main, "Signed", Server->PlainPort(), "alice", "");
    a.SignIn = "oauth2";
    a.OAuthProvider = "custom";
  }
  void TearDown() override { SetSecretStore(nullptr); }

  bool SignIn(std::string& error) {
    TFollowingBrowser browser;
    return SignInAccount(
        Main, 1, [&](const std::string& url) { return browser.Open(url); }, 20000, nullptr, error);
  }

  TFakeProvider Provider;
  std::unique_ptr<testsupport::KeyringDaemon> Keyring;
  std::unique_ptr<testsupport::Dovecot> Server;
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main{UI};
};
}  // namespace

TEST(OAuthPkce, ChallengeOfTheRfcExampleAndFreshVerifiers) {
  // RFC 7636 appendix B.
  EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string v = MakePkceVerifier();
  EXPECT_EQ(v.size(), 64u);
  EXPECT_EQ(v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
            std::string::npos);
  EXPECT_NE(MakePkceVerifier(), v);
  EXPECT_NE(MakeOAuthState(), MakeOAuthState());
}

TEST_F(OAuthSignIn, SignsInChecksRefreshesOnceAndAsksToSignInAgain) {
  std::string error;
  ASSERT_TRUE(SignIn(error)) << error;
  EXPECT_TRUE(Provider.TokenErrors.empty());
  // The refresh token is in the keyring; no token is in the settings file.
  std::string stored, lookupError;
  ASSERT_EQ(SecretStore()->Lookup(Main.Account(1).KeyringId, RefreshTokenService, stored, lookupError),
            TSecretStatus::Ok);
  EXPECT_EQ(stored, "refresh-1");
  const std::string settings = testsupport::ReadFile(Dir.File("Tarnwell 1.0.ini"));
  EXPECT_EQ(settings.find("refresh-1"), std::string::npos);
  EXPECT_EQ(settings.find("access-"), std::string::npos);
  EXPECT_NE(settings.find("SignIn=oauth2"), std::string::npos);

  // Test Account names the mechanism and where the token came from, never the token.
  const TAccountTestResult test = TestAccount(Main, Main.Account(1));
  EXPECT_TRUE(test.LoggedIn) << test.Report;
  EXPECT_NE(test.Report.find("Login mechanism: OAUTHBEARER\r\nSign-in token: own sign-in, expires in "),
            std::string::npos)
      << test.Report;
  EXPECT_EQ(test.Report.find("access-"), std::string::npos) << test.Report;

  // The token from the sign-in logs in; no refresh is needed.
  ConnectAccount(Main, 1);
  EXPECT_EQ(Main.Account(1).ProtocolObj->CheckMessages(), 1);
  Main.Account(1).ProtocolObj->Disconnect();
  EXPECT_EQ(Provider.Refreshes, 0);

  // The token expired on the server: one refresh, one more login, and it works.
  Provider.ExpireAccessTokens();
  ConnectAccount(Main, 1);
  Main.Account(1).ProtocolObj->Disconnect();
  EXPECT_EQ(Provider.Refreshes, 1);
  EXPECT_FALSE(Main.Account(1).SignInNeeded);

  // The sign-in was revoked: the refresh is refused, the account waits for a sign-in.
  Provider.ExpireAccessTokens();
  Provider.RefreshRevoked = true;
  try {
    ConnectAccount(Main, 1);
    ADD_FAILURE() << "logged in with a revoked sign-in";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Sign-in needed"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Main.Account(1).SignInNeeded);
  EXPECT_EQ(Provider.Refreshes, 2);  // one refresh, not a loop

  // Signing in again mends it.
  Provider.RefreshRevoked = false;
  ASSERT_TRUE(SignIn(error)) << error;
  EXPECT_FALSE(Main.Account(1).SignInNeeded);
  ConnectAccount(Main, 1);
  Main.Account(1).ProtocolObj->Disconnect();
}

TEST_F(OAuthSignIn, ARedirectWithAWrongStateIsRefused) {
  Provider.ForgedState = "not-the-state-we-sent";
  std::string error;
  EXPECT_FALSE(SignIn(error));
  EXPECT_NE(error.find("wrong state"), std::string::npos) << error;
  // Nothing was exchanged or stored.
  std::string stored, lookupError;
  EXPECT_EQ(SecretStore()->Lookup(Main.Account(1).KeyringId, RefreshTokenService, stored, lookupError),
            TSecretStatus::NotFound);
  for (const THttpRequest& r : Provider.Server.Requests()) EXPECT_NE(r.Target, "/token");
}

TEST_F(OAuthSignIn, TheHeadlessProgramUsesTheStoredSignInAndSaysWhenItIsGone) {
  std::string error;
  ASSERT_TRUE(SignIn(error)) << error;
  ASSERT_TRUE(SaveOptions(Main));
  ASSERT_TRUE(SaveAccount(Main, 1));
  testsupport::TempDir home;
  const testsupport::TEnv env = {{"DBUS_SESSION_BUS_ADDRESS", Keyring->BusAddress()}};
  testsupport::TRun r =
      testsupport::RunProgram("tarnwell-cli", {"check", Dir.Path(), "--json"}, home.Path(), "", env);
  EXPECT_EQ(r.Code, 0) << r.Out << r.Err;
  EXPECT_EQ(Provider.Refreshes, 1);  // a new process: the access token came from the refresh token

  Provider.RefreshRevoked = true;
  r = testsupport::RunProgram("tarnwell-cli", {"check", Dir.Path(), "--json"}, home.Path(), "", env);
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("Sign-in needed"), std::string::npos) << r.Out << r.Err;
  EXPECT_EQ(r.Out.find("refresh-1"), std::string::npos);
  EXPECT_EQ(r.Err.find("refresh-1"), std::string::npos);
}

// The same account over IMAP: AUTHENTICATE with the token, one refresh and one more
// login when it expired, and a revoked sign-in asks to sign in again.
TEST_F(OAuthSignIn, AnImapAccountRefreshesOnceAndAsksToSignInAgain) {
  TAccountItem& a = Main.Account(1);
  a.Protocol = "IMAP";
  a.Port = Server->ImapPort();
  a.Folder = "INBOX";
  a.ProtocolObj = Main.Mail.ProtocolList.at(1).Plugin;
  std::string error;
  ASSERT_TRUE(SignIn(error)) << error;
  ConnectAccount(Main, 1);
  EXPECT_EQ(Main.Account(1).ProtocolObj->CheckMessages(), 1);
  Main.Account(1).ProtocolObj->Disconnect();
  EXPECT_EQ(Provider.Refreshes, 0);
  const TAccountTestResult test = TestAccount(Main, Main.Account(1));
  EXPECT_NE(test.Report.find("Login mechanism: OAUTHBEARER\r\nSign-in token: own sign-in"), std::string::npos)
      << test.Report;

  Provider.ExpireAccessTokens();
  ConnectAccount(Main, 1);
  EXPECT_EQ(Main.Account(1).ProtocolObj->CheckMessages(), 1);
  Main.Account(1).ProtocolObj->Disconnect();
  EXPECT_EQ(Provider.Refreshes, 1);
  EXPECT_FALSE(Main.Account(1).SignInNeeded);

  Provider.ExpireAccessTokens();
  Provider.RefreshRevoked = true;
  try {
    ConnectAccount(Main, 1);
    ADD_FAILURE() << "logged in with a revoked sign-in";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Sign-in needed"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Main.Account(1).SignInNeeded);
  EXPECT_EQ(Provider.Refreshes, 2);
}
