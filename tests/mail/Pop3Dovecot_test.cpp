// The built-in POP3 protocol against a real Dovecot on loopback, on each of the
// three connection kinds: plain text, STLS on the plain port, and TLS from the
// first byte; plus certificate checks and deletion semantics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "Dovecot.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "mail/ConnectionError.h"
#include "mail/PluginPOP3.h"

using testsupport::Dovecot;

namespace {
const std::string kFirst =
    "From: Ann <ann@example.org>\nTo: alice@example.org\nSubject: First\nMessage-ID: <1@example.org>\n\n"
    "Hello\n.starts with a dot\nthird line\n";
const std::string kSecond = "From: bob@example.org\nSubject: Second\n\nBody of two\n";

// Sets SSL_CERT_FILE / SSL_CERT_DIR for the life of the object.
class TTrustStore {
 public:
  TTrustStore(const std::string& file, const std::string& dir) {
    Save("SSL_CERT_FILE", FOldFile, FHadFile);
    Save("SSL_CERT_DIR", FOldDir, FHadDir);
    setenv("SSL_CERT_FILE", file.c_str(), 1);
    setenv("SSL_CERT_DIR", dir.c_str(), 1);
  }
  ~TTrustStore() {
    Restore("SSL_CERT_FILE", FOldFile, FHadFile);
    Restore("SSL_CERT_DIR", FOldDir, FHadDir);
  }

 private:
  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = getenv(name);
    had = v != nullptr;
    value = v ? v : "";
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  std::string FOldFile, FOldDir;
  bool FHadFile = false, FHadDir = false;
};

class DovecotSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Dovecot::Available()) return;
    Server = new Dovecot();
    Empty = new testsupport::TempDir();
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    delete Empty;
    Empty = nullptr;
  }
  void SetUp() override {
    if (!Server) GTEST_SKIP() << "dovecot is not installed";
    Server->ClearMessages();
  }
  // Trust exactly the test's CA.
  TTrustStore TrustTestCA() const { return TTrustStore(Server->CAFile(), Empty->Path()); }

  static Dovecot* Server;
  static testsupport::TempDir* Empty;
  TRecordingUI UI;
  TPluginPOP3 POP3{&UI};
};
Dovecot* DovecotSuite::Server = nullptr;
testsupport::TempDir* DovecotSuite::Empty = nullptr;

struct TKind {
  const char* name;
  TPop3Security security;
  bool tlsPort;
  bool expectTls;
};

class DovecotKinds : public DovecotSuite, public ::testing::WithParamInterface<TKind> {};

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
}  // namespace

TEST_P(DovecotKinds, EveryOperationWorks) {
  const TKind kind = GetParam();
  const std::string uid1 = Server->AddMessage(kFirst);
  const std::string uid2 = Server->AddMessage(kSecond);
  auto trust = TrustTestCA();
  POP3.Security = kind.security;
  const int port = kind.tlsPort ? Server->TlsPort() : Server->PlainPort();
  POP3.Connect("localhost", port, "POP3", Server->User(), Server->Password(), 10000);
  ASSERT_TRUE(POP3.Connected());
  EXPECT_EQ(POP3.Secured(), kind.expectTls);
  EXPECT_EQ(POP3.CheckMessages(), 2);
  EXPECT_EQ(POP3.RetrieveMsgSize(1), static_cast<int32_t>(Crlf(kFirst).size()));

  char* text = nullptr;
  ASSERT_TRUE(POP3.RetrieveHeader(1, text));
  EXPECT_EQ(POP3.TakeText(text), Crlf(kFirst.substr(0, kFirst.find("\n\n") + 1)));
  ASSERT_TRUE(POP3.RetrieveTop(1, 1, text));
  EXPECT_EQ(POP3.TakeText(text), Crlf(kFirst.substr(0, kFirst.find("\n\n") + 2) + "Hello\n"));
  ASSERT_TRUE(POP3.RetrieveRaw(1, text));
  EXPECT_EQ(POP3.TakeText(text), Crlf(kFirst));  // the dot-stuffed line comes back as it was
  EXPECT_FALSE(POP3.RetrieveRaw(3, text));
  EXPECT_EQ(POP3.TakeText(text), "");
  ASSERT_TRUE(POP3.UIDL(text, -1));
  EXPECT_EQ(POP3.TakeText(text), "1 " + uid1 + "\r\n2 " + uid2 + "\r\n");
  ASSERT_TRUE(POP3.UIDL(text, 2));
  EXPECT_EQ(POP3.TakeText(text), "2 " + uid2 + "\r\n");
  EXPECT_THROW(POP3.RetrieveMsgSize(9), EConnectionError);
  EXPECT_TRUE(POP3.Delete(1));
  POP3.Disconnect();
  EXPECT_FALSE(POP3.Connected());
  // QUIT was answered before Disconnect returned: the deletion is done.
  EXPECT_EQ(Server->MessageUids(), std::vector<std::string>{uid2});
}

INSTANTIATE_TEST_SUITE_P(Pop3, DovecotKinds,
                         ::testing::Values(TKind{"Plain", TPop3Security::Off, false, false},
                                           TKind{"StartTls", TPop3Security::Auto, false, true},
                                           TKind{"Implicit", TPop3Security::Implicit, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DovecotSuite, EmptyMailboxAndWrongPassword) {
  auto trust = TrustTestCA();
  POP3.Connect("127.0.0.1", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 10000);
  EXPECT_EQ(POP3.CheckMessages(), 0);
  char* text = nullptr;
  ASSERT_TRUE(POP3.UIDL(text, -1));
  EXPECT_EQ(POP3.TakeText(text), "");
  POP3.Disconnect();

  try {
    POP3.Connect("127.0.0.1", Server->PlainPort(), "POP3", Server->User(), "wrong", 10000);
    ADD_FAILURE() << "logged in with a wrong password";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("Authentication failed"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(POP3.Connected());
}

// Port 995 means TLS from the first byte only in "auto"; a server whose
// certificate is not trusted is refused on every TLS path, with the reason.
TEST_F(DovecotSuite, UntrustedCertificateIsRefusedWithTheReason) {
  testsupport::TempDir other;
  testsupport::WriteFile(other.File("none.pem"), "");
  TTrustStore trust(other.File("none.pem"), other.Path());
  for (auto [security, port] : {std::pair{TPop3Security::Implicit, Server->TlsPort()},
                                std::pair{TPop3Security::Auto, Server->PlainPort()},
                                std::pair{TPop3Security::StartTls, Server->PlainPort()}}) {
    POP3.Security = security;
    try {
      POP3.Connect("localhost", port, "POP3", Server->User(), Server->Password(), 10000);
      ADD_FAILURE() << "connected without trusting the certificate";
    } catch (const EConnectionError& e) {
      EXPECT_NE(std::string(e.what()).find("certificate verification failed"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(POP3.Connected());
  }
  // "off" never looks at the certificate.
  POP3.Security = TPop3Security::Off;
  POP3.Connect("localhost", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 10000);
  POP3.Disconnect();
}

TEST_F(DovecotSuite, CertificateForAnotherHostIsRefused) {
  Dovecot::TOptions options;
  options.CertificateNames = {"mail.example.test"};
  Dovecot other(options);
  TTrustStore trust(other.CAFile(), Empty->Path());
  POP3.Security = TPop3Security::Implicit;
  try {
    POP3.Connect("127.0.0.1", other.TlsPort(), "POP3", other.User(), other.Password(), 10000);
    ADD_FAILURE() << "accepted a certificate for another host";
  } catch (const EConnectionError& e) {
    EXPECT_NE(std::string(e.what()).find("mismatch"), std::string::npos) << e.what();
  }
}

// Stop in the middle of a session drops it without QUIT: the message marked
// for deletion stays.
TEST_F(DovecotSuite, DroppedConnectionLeavesTheMailboxUnchanged) {
  auto trust = TrustTestCA();
  const std::string uid = Server->AddMessage(kSecond);
  POP3.Connect("localhost", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 10000);
  ASSERT_TRUE(POP3.Delete(1));
  bool stopped = false;
  UI.OnIdle = [&] {
    if (!stopped) {
      stopped = true;
      POP3.Disconnect();  // what Stop does, from inside the wait
    }
  };
  // A wait long enough to reach the idle hook: the message is small, so force
  // one by asking for a message that does not exist after the drop.
  char* text = nullptr;
  try {
    while (!stopped) {
      POP3.RetrieveRaw(1, text);
      POP3.TakeText(text);
    }
  } catch (const EConnectionError&) {}
  UI.OnIdle = nullptr;
  EXPECT_FALSE(POP3.Connected());
  POP3.Disconnect();
  EXPECT_EQ(Server->MessageUids(), std::vector<std::string>{uid});
}
