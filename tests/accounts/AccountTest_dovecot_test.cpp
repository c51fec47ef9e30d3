// Test Account against a real Dovecot: plain, STARTTLS, TLS on connect, an untrusted
// certificate and a wrong password, and the STLS probe behind the clear-text question.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DovecotAccount.h"
#include "check/AccountTest.h"

namespace {
class AccountTestDovecot : public DovecotAccount {
 protected:
  void SetUp() override {
    DovecotAccount::SetUp();
    if (IsSkipped()) return;
    Server->AddMessage("Subject: one\r\n\r\nbody\r\n");
    Server->AddMessage("Subject: two\r\n\r\nbody\r\n");
  }
  void TearDown() override { unsetenv("SSL_CERT_FILE"); }
  void Trust() { setenv("SSL_CERT_FILE", Server->CAFile().c_str(), 1); }
  // A copy of account 1 with the page's security and port.
  TAccountItem Page(const std::string& tls, int port) {
    TAccountItem a;
    Acc().AssignTo(a);
    a.TLS = tls;
    a.Port = port;
    return a;
  }
  static bool Has(const std::string& report, const std::string& part) {
    return report.find(part) != std::string::npos;
  }
};

TEST_F(AccountTestDovecot, ReportsLoginCountUidlAndHowTheConnectionWasProtected) {
  Trust();
  struct TCase {
    const char* Tls;
    bool TlsPort;
    bool Encrypted;
  };
  const TCase cases[] = {{"off", false, false}, {"starttls", false, true}, {"implicit", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tls);
    const TAccountTestResult r =
        TestAccount(Main, Page(c.Tls, c.TlsPort ? Server->TlsPort() : Server->PlainPort()));
    EXPECT_TRUE(r.LoggedIn);
    EXPECT_TRUE(Has(
        r.Report, "Login OK\r\nMessage Count: 2\r\n\r\nQuick Checking and Safe Delete (UIDL): Supported\r\n"))
        << r.Report;
    if (c.Encrypted) {
      EXPECT_TRUE(Has(r.Report, "Security: TLSv1.")) << r.Report;
      EXPECT_TRUE(Has(r.Report, "Certificate subject: ")) << r.Report;
      EXPECT_TRUE(Has(r.Report, "Certificate issuer: ")) << r.Report;
    } else {
      EXPECT_TRUE(Has(r.Report, "Security: none (not encrypted)")) << r.Report;
    }
  }
  // The test does not change the stored account.
  EXPECT_EQ(Acc().TLS, "off");
}

TEST_F(AccountTestDovecot, AFailedTestSaysWhy) {
  // Without the test CA the server's certificate is not trusted.
  TAccountTestResult r = TestAccount(Main, Page("implicit", Server->TlsPort()));
  EXPECT_FALSE(r.LoggedIn);
  EXPECT_TRUE(Has(r.Report, "certificate not trusted")) << r.Report;
  EXPECT_TRUE(Has(r.Report, "verification failed")) << r.Report;
  EXPECT_FALSE(Has(r.Report, "Login OK"));

  TAccountItem wrong = Page("off", Server->PlainPort());
  wrong.Password = "not the password";
  r = TestAccount(Main, wrong);
  EXPECT_FALSE(r.LoggedIn);
  EXPECT_TRUE(Has(r.Report, "wrong login or password")) << r.Report;

  TAccountItem nowhere = Page("off", Server->PlainPort());
  nowhere.Server = "host.invalid";
  r = TestAccount(Main, nowhere);
  EXPECT_TRUE(Has(r.Report, "Server not found")) << r.Report;
}

TEST_F(AccountTestDovecot, GreetingOfPlainPortsAndTheStlsProbe) {
  // The Dovecot fixture listens on free ports, not 110: the greeting is read directly.
  const std::string greeting = GetServerGreeting("127.0.0.1", Server->PlainPort(), 10000, nullptr);
  EXPECT_EQ(greeting.rfind("+OK", 0), 0u) << greeting;
  EXPECT_TRUE(ServerOffersStls("127.0.0.1", Server->PlainPort(), 10000, nullptr));
  EXPECT_FALSE(ServerOffersStls("127.0.0.1", Server->TlsPort(), 3000, nullptr));
  EXPECT_EQ(GetServerGreeting("127.0.0.1", 1, 3000, nullptr), "");
}
}  // namespace
