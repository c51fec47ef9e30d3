// OAuth2 logins (SASL OAUTHBEARER and XOAUTH2) against a real Dovecot whose oauth2
// password database asks a token-introspection endpoint run by the test; and the SASL
// messages themselves.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "Dovecot.h"
#include "LocalHttpServer.h"
#include "SmtpSink.h"
#include "mail/PluginPOP3.h"
#include "mail/Sasl.h"
#include "mail/Smtp.h"

using testsupport::Dovecot;
using testsupport::LocalHttpServer;

namespace {
// The introspection endpoint: the tokens it knows as active for "alice".
struct TIntrospection {
  std::mutex Lock;
  std::set<std::string> Active;
  LocalHttpServer Server{[this](const testsupport::THttpRequest& r) {
    std::lock_guard<std::mutex> lock(Lock);
    const std::string token = testsupport::FormValue(r.Body, "token");
    return testsupport::THttpResponse{
        200, "application/json",
        Active.count(token) ? R"({"active":true,"username":"alice"})" : R"({"active":false})"};
  }};
};
}  // namespace

TEST(SaslMessages, InitialResponsesAndErrorChallenges) {
  EXPECT_EQ(ChooseOAuthMechanism({"PLAIN", "xoauth2", "OAUTHBEARER"}), TSaslMechanism::OAuthBearer);
  EXPECT_EQ(ChooseOAuthMechanism({"PLAIN", "XOAUTH2"}), TSaslMechanism::XOAuth2);
  EXPECT_EQ(ChooseOAuthMechanism({"PLAIN", "LOGIN"}), TSaslMechanism::None);
  EXPECT_EQ(OAuthInitialResponse(TSaslMechanism::XOAuth2, "a@b.org", "tok", "h", 1),
            std::string("user=a@b.org\x01"
                        "auth=Bearer tok\x01\x01"));
  // RFC 7628 section 4.1, with the saslname escapes of "," and "=".
  EXPECT_EQ(
      OAuthInitialResponse(TSaslMechanism::OAuthBearer, "u,=x", "vF9dft4qmT", "server.example.com", 143),
      std::string("n,a=u=2C=3Dx,\x01host=server.example.com\x01port=143\x01"
                  "auth=Bearer vF9dft4qmT\x01\x01"));
  EXPECT_EQ(OAuthErrorAck(TSaslMechanism::OAuthBearer), "AQ==");
  EXPECT_EQ(OAuthErrorAck(TSaslMechanism::XOAuth2), "");
  EXPECT_EQ(OAuthErrorStatus(SaslBase64Encode(R"({"status":"invalid_token","scope":"mail"})")),
            "invalid_token");
  EXPECT_EQ(OAuthErrorStatus(SaslBase64Encode(R"({"status": "401"})")), "401");
  EXPECT_EQ(OAuthErrorStatus("not base64 at all!"), "");
  for (const std::string& s :
       {std::string(), std::string("a"), std::string("ab"), std::string("abc\x01\xff", 5)})
    EXPECT_EQ(SaslBase64Decode(SaslBase64Encode(s)), s);
}

// Each mechanism on its own (the server offering only it) and the choice when both are
// offered; a token the endpoint does not know is refused with the server's status, and
// no transcript line carries a token.
TEST(OAuthDovecot, LogsInWithTheOfferedMechanismAndReportsARefusedToken) {
  if (!Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TIntrospection introspection;
  introspection.Active = {"good-token-123"};
  const struct {
    const char* Offered;
    const char* Used;
  } cases[] = {
      {"xoauth2 oauthbearer", "OAUTHBEARER"}, {"xoauth2", "XOAUTH2"}, {"oauthbearer", "OAUTHBEARER"}};
  size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Offered);
    Dovecot::TOptions options;
    options.OAuth2IntrospectionUrl = introspection.Server.Url("/introspect");
    options.OAuth2Mechanisms = c.Offered;
    Dovecot server(options);
    server.AddMessage("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
    std::string transcript;
    TPluginPOP3 pop3;
    pop3.Security = TPop3Security::Off;
    pop3.OAuth2 = true;
    pop3.OnTranscript = [&](const std::string& line) { transcript += line + "\n"; };
    pop3.Connect("127.0.0.1", server.PlainPort(), "POP3", "alice", "good-token-123", 10000);
    EXPECT_EQ(pop3.Mechanism, c.Used);
    EXPECT_EQ(pop3.CheckMessages(), 1);
    pop3.Disconnect();

    try {
      pop3.Connect("127.0.0.1", server.PlainPort(), "POP3", "alice", "revoked-token-456", 10000);
      ADD_FAILURE() << "a revoked token logged in";
    } catch (const EOAuthRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.Used), std::string::npos) << e.what();
      EXPECT_EQ(e.Status, std::string(c.Used) == "XOAUTH2" ? "401" : "invalid_token");
    }
    // Both tokens went to the endpoint: the server decided by asking it.
    EXPECT_EQ(introspection.Server.Requests().size(), asked += 2);
    EXPECT_EQ(transcript.find("token-"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("C: AUTH " + std::string(c.Used) + " ********"), std::string::npos)
        << transcript;
  }
}

TEST(OAuthDovecot, AServerWithoutOAuthSaysSo) {
  if (!Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  Dovecot server;
  TPluginPOP3 pop3;
  pop3.Security = TPop3Security::Off;
  pop3.OAuth2 = true;
  try {
    pop3.Connect("127.0.0.1", server.PlainPort(), "POP3", "alice", "any", 10000);
    ADD_FAILURE() << "connected without an OAuth2 mechanism";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("offers no OAuth2 login"), std::string::npos) << e.what();
  }
}

// The challenge mail goes out through an SMTP server that takes only OAuth2: the token
// logs in (libcurl picks OAUTHBEARER from the offer), a wrong one is refused.
TEST(OAuthSmtp, SendsWithTheTokenAndFailsWithAWrongOne) {
  testsupport::SmtpSinkOptions options;
  options.OAuthUserToken = "alice@example.org:smtp-token-789";
  testsupport::SmtpSink sink(options);
  TSmtpTransfer t;
  t.Server = "127.0.0.1";
  t.Port = sink.Port();
  t.Authenticate = true;
  t.Login = "alice@example.org";
  t.OAuthToken = "smtp-token-789";
  t.EnvelopeSender = "alice@example.org";
  t.Recipient = "bob@example.org";
  t.Data = "From: alice@example.org\r\nTo: bob@example.org\r\nSubject: challenge\r\n\r\nReply please.\r\n";
  std::string error;
  ASSERT_TRUE(SendSmtp(t, nullptr, &error)) << error;
  const auto messages = sink.WaitForMessages(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].AuthLogin, "alice@example.org");
  EXPECT_EQ(sink.OAuthMechanism(), "OAUTHBEARER");

  t.OAuthToken = "stale-token";
  EXPECT_FALSE(SendSmtp(t, nullptr, &error));
  EXPECT_EQ(error.find("stale-token"), std::string::npos) << error;
  EXPECT_EQ(sink.Messages().size(), 1u);
}
