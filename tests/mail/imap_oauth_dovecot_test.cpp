// IMAP logins with OAuth2 (AUTHENTICATE OAUTHBEARER or XOAUTH2) against a real Dovecot
// whose oauth2 password database asks a token-introspection endpoint run by the test:
// the mechanism the server offers, with the initial response on the command line
// (SASL-IR) or after the server's "+"; a refused token with the server's status; the
// token never in the transcript.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "Dovecot.h"
#include "LocalHttpServer.h"
#include "mail/ImapPlugin.h"
#include "mail/Sasl.h"

using testsupport::Dovecot;
using testsupport::LocalHttpServer;

namespace {
// Answers Dovecot's token-introspection requests: a token listed in Active is reported active for
// the user alice, and any other token is reported inactive. Both answers come with HTTP status
// 200.
struct TImapIntrospection {
  std::mutex Lock;
  std::set<std::string> Active;
  LocalHttpServer Server{[this](const testsupport::THttpRequest& r) {
    std::lock_guard<std::mutex> lock(Lock);
    // The token arrives as the form field "token" in the request body, and the lookup runs under
    // Lock.
    const std::string token = testsupport::FormValue(r.Body, "token");
    return testsupport::THttpResponse{
        200, "application/json",
        Active.count(token) ? R"({"active":true,"username":"alice"})" : R"({"active":false})"};
  }};
};
}  // namespace

TEST(ImapOAuthDovecot, AuthenticatesWithTheOfferedMechanismAndReportsARefusedToken) {
  if (!Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  TImapIntrospection introspection;
  // Only this token is active, so the second Connect in each round, with "revoked-token-456", is
  // refused.
  introspection.Active = {"good-token-123"};
  const struct {
    const char* Offered;
    const char* Used;
    // Offered is what Dovecot advertises and Used is what the client must pick. When both
    // mechanisms are offered, OAUTHBEARER is expected.
    const char* Capability;  // the server's capabilities ("": Dovecot's own, with SASL-IR)
  } cases[] = {
      {"xoauth2 oauthbearer", "OAUTHBEARER", ""},
      {"xoauth2", "XOAUTH2", ""},
      {"oauthbearer", "OAUTHBEARER", "IMAP4rev1 LITERAL+ IDLE UIDPLUS"},  // no SASL-IR: after the "+"
      {"xoauth2", "XOAUTH2", "IMAP4rev1 LITERAL+ IDLE UIDPLUS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Offered) + " / " + c.Capability);
    Dovecot::TOptions options;
    options.Imap = true;
    options.ImapCapability = c.Capability;
    // Every server built in the loop asks the same introspection endpoint.
    options.OAuth2IntrospectionUrl = introspection.Server.Url("/introspect");
    options.OAuth2Mechanisms = c.Offered;
    Dovecot server(options);
    server.AddMessage("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
    std::string transcript;
    TPluginIMAP imap;
    imap.Security = TPop3Security::Off;
    imap.OAuth2 = true;
    imap.OnTranscript = [&](const std::string& line) { transcript += line + "\n"; };
    imap.Connect("127.0.0.1", server.ImapPort(), "IMAP", "alice", "good-token-123", 10000);
    // Mechanism holds the SASL mechanism the client actually chose for this login.
    EXPECT_EQ(imap.Mechanism, c.Used);
    EXPECT_EQ(imap.CheckMessages(), 1);
    imap.Disconnect();

    try {
      // The same client object connects again after Disconnect, this time with a token the
      // endpoint reports inactive.
      imap.Connect("127.0.0.1", server.ImapPort(), "IMAP", "alice", "revoked-token-456", 10000);
      ADD_FAILURE() << "a revoked token logged in";
    } catch (const EOAuthRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.Used), std::string::npos) << e.what();
      // The refusal's Status depends on the mechanism: "401" is expected for XOAUTH2 and
      // "invalid_token" for OAUTHBEARER.
      EXPECT_EQ(e.Status, std::string(c.Used) == "XOAUTH2" ? "401" : "invalid_token");
    }
    EXPECT_FALSE(imap.Connected());
    // Both tokens contain "token-", so this one search shows that neither of them reached the
    // transcript.
    EXPECT_EQ(transcript.find("token-"), std::string::npos) << transcript;
    const std::string sent = "AUTHENTICATE " + std::string(c.Used);
    // With SASL-IR the initial response shares the command line and shows masked as "********".
    // Without SASL-IR the command ends there and the server's "+" is the next transcript line.
    EXPECT_NE(transcript.find(std::string(c.Capability).empty() ? sent + " ********" : sent + "\nS: +"),
              std::string::npos)
        << transcript;
  }
}

TEST(ImapOAuthDovecot, AServerWithoutOAuthSaysSo) {
  if (!Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  Dovecot::TOptions options;
  options.Imap = true;
  Dovecot server(options);
  TPluginIMAP imap;
  imap.Security = TPop3Security::Off;
  imap.OAuth2 = true;
  try {
    // No OAuth2 mechanisms are configured here, so Connect must fail before any login is
    // attempted.
    imap.Connect("127.0.0.1", server.ImapPort(), "IMAP", "alice", "any", 10000);
    ADD_FAILURE() << "connected without an OAuth2 mechanism";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("offers no OAuth2 login"), std::string::npos) << e.what();
  }
}
