// The certificate of a TLS connection against a real Dovecot whose CA the system does
// not know: refused with its details, accepted when its fingerprint is the trusted one,
// and a POP3 login under "auto" never falls back to clear text when it is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Dovecot.h"
#include "mail/PluginPOP3.h"
#include "mail/SocketStream.h"

namespace {

// Opens a TLS connection to the server's POP3S port; the certificate error if it is refused.
TCertificateInfo Refused(const testsupport::Dovecot& server, const std::string& trusted,
                         std::string* greeting) {
  TSocketStream stream;
  stream.TrustedFingerprint = trusted;
  stream.Open("127.0.0.1", server.TlsPort(), 10000);
  try {
    stream.StartTls();
  } catch (const ECertificateError& e) {
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_NE(std::string(e.what()).find(e.Certificate.Fingerprint), std::string::npos) << e.what();
    return e.Certificate;
  }
  if (greeting) *greeting = stream.ReadLine();
  EXPECT_EQ(stream.Certificate().Fingerprint, NormalizeFingerprint(trusted));
  return {};
}

TEST(CertificateTrust, AnUntrustedCertificateIsShownAndTrustedOnlyByItsFingerprint) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  unsetenv("SSL_CERT_FILE");
  testsupport::Dovecot server;
  const TCertificateInfo shown = Refused(server, "", nullptr);
  ASSERT_FALSE(shown.Fingerprint.empty());
  EXPECT_EQ(shown.Fingerprint.size(), 95u);  // 32 pairs and 31 colons
  EXPECT_NE(shown.Subject.find("CN="), std::string::npos) << shown.Subject;
  EXPECT_FALSE(shown.Issuer.empty());
  EXPECT_NE(shown.NotBefore.find(" UTC"), std::string::npos) << shown.NotBefore;
  EXPECT_NE(shown.NotAfter.find(" UTC"), std::string::npos) << shown.NotAfter;
  EXPECT_FALSE(shown.Problem.empty());

  std::string other = shown.Fingerprint;
  other[1] = other[1] == '0' ? '1' : '0';
  EXPECT_EQ(Refused(server, other, nullptr).Fingerprint, shown.Fingerprint);  // another one: asked again
  std::string greeting;
  std::string plain = shown.Fingerprint;  // as typed: lower case, no colons
  plain.erase(std::remove(plain.begin(), plain.end(), ':'), plain.end());
  for (char& c : plain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(Refused(server, plain, &greeting).Fingerprint.empty());
  EXPECT_EQ(greeting.rfind("+OK", 0), 0u) << greeting;
}

TEST(CertificateTrust, FingerprintsAreReadInAnyFormAndOtherTextIsRefused) {
  const std::string pairs =
      "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
  const struct {
    std::string Text;
    std::string Read;
  } cases[] = {
      {pairs, pairs},
      {"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789", pairs},
      {"ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef 01 23 45 67 89",
       pairs},
      {"", ""},
      {pairs.substr(3), ""},
      {pairs + ":00", ""},
      {"zz" + pairs.substr(2), ""}};
  for (const auto& c : cases) EXPECT_EQ(NormalizeFingerprint(c.Text), c.Read) << c.Text;
}

// STLS offered, the certificate refused: the error says so and USER/PASS never go out.
TEST(CertificateTrust, AutomaticSecurityNeverFallsBackToClearText) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  unsetenv("SSL_CERT_FILE");
  testsupport::Dovecot server;
  TPluginPOP3 pop3;
  pop3.Security = TPop3Security::Auto;
  std::vector<std::string> sent;
  pop3.OnTranscript = [&sent](const std::string& line) { sent.push_back(line); };
  EXPECT_THROW(pop3.Connect("127.0.0.1", server.PlainPort(), "POP3", server.User(), server.Password(), 10000),
               ECertificateError);
  EXPECT_FALSE(pop3.Connected());
  for (const std::string& line : sent) {
    EXPECT_NE(line.rfind("C: USER", 0), 0u) << line;
    EXPECT_NE(line.rfind("C: PASS", 0), 0u) << line;
  }
  EXPECT_NE(std::find(sent.begin(), sent.end(), "C: STLS"), sent.end());
}
}  // namespace

namespace {
// TLS on connect against the plain port: the error says what to choose instead.
TEST(CertificateTrust, TlsOnAPlainPortSuggestsStartTlsOrPort995) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  testsupport::Dovecot server;
  TSocketStream stream;
  stream.Open("127.0.0.1", server.PlainPort(), 10000);
  try {
    stream.StartTls();
    ADD_FAILURE() << "TLS started on a plain port";
  } catch (const EConnectionError& e) {
    const std::string text = e.what();
    EXPECT_EQ(e.Kind(), TConnectionErrorKind::Tls);
    EXPECT_NE(text.find("STARTTLS"), std::string::npos) << text;
    EXPECT_NE(text.find("995"), std::string::npos) << text;
  }
}
}  // namespace
