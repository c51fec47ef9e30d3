// An IMAP account's trusted certificate against a real Dovecot whose CA the system does
// not know, as for POP3: the check and Test Account refuse the certificate and show it;
// with its fingerprint as the account's trusted certificate both log in, and Test Account
// names the certificate it saw. The push connection trusts it the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Dovecot.h"
#include "ImapAccount.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "check/AccountCheck.h"
#include "check/AccountTest.h"
#include "check/ConnectAccount.h"
#include "mail/ImapPush.h"
#include "mail/SocketStream.h"
#include "state/PopMain.h"

TEST(ImapCertificate, TheAccountsTrustedCertificateIsTrustedByTheCheckTestAccountAndPush) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  ::unsetenv("SSL_CERT_FILE");
  testsupport::Dovecot::TOptions options;
  options.Imap = true;
  testsupport::Dovecot server(options);
  server.AddMessage("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
  testsupport::TempDir dir;
  TRecordingUI ui;
  TPopMain main{ui};
  main.Paths.DataFolder = dir.Path();
  main.Paths.ProgramFolder = dir.Path();
  main.Settings.TimeOut = 20;
  const struct {
    const char* Tls;
    int Port;
  } cases[] = {{"implicit", server.ImapTlsPort()}, {"starttls", server.ImapPort()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tls);
    main.Accounts.Clear();
    TAccountItem& a = testsupport::AddImapAccount(main, "Imap", c.Port, server.User(), server.Password());
    a.TLS = c.Tls;

    // Not trusted: Test Account shows the certificate, the connection refuses it.
    const TAccountTestResult refused = TestAccount(main, a);
    EXPECT_FALSE(refused.LoggedIn) << refused.Report;
    const std::string fingerprint = refused.UntrustedCertificate.Fingerprint;
    ASSERT_EQ(fingerprint.size(), 95u) << refused.Report;
    EXPECT_THROW(ConnectAccount(main, 1), ECertificateError);

    // Trusted by its fingerprint: the check and Test Account log in.
    main.Account(1).TrustedCertificate = fingerprint;
    ConnectAccount(main, 1);
    EXPECT_EQ(main.Account(1).ProtocolObj->CheckMessages(), 1);
    main.Account(1).ProtocolObj->Disconnect();
    const TAccountTestResult trusted = TestAccount(main, main.Account(1));
    EXPECT_TRUE(trusted.LoggedIn) << trusted.Report;
    EXPECT_TRUE(trusted.UntrustedCertificate.Fingerprint.empty());
    EXPECT_NE(trusted.Report.find("CN="), std::string::npos) << trusted.Report;
  }

  // The push connection: refused without the fingerprint, idling with it.
  for (const bool trust : {false, true}) {
    TImapPushSettings s;
    s.Server = "127.0.0.1";
    s.Port = server.ImapTlsPort();
    s.Login = server.User();
    s.Security = TPop3Security::Implicit;
    s.TimeoutMs = 20000;
    s.TrustedFingerprint = trust ? main.Account(1).TrustedCertificate : std::string();
    TImapPush push(s);
    push.FirstBackoffMs = 60000;  // one attempt is enough to see
    push.Start();
    bool refresh = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!push.WantsSecret(refresh) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    push.GiveSecret(server.Password());
    const TImapPushState want = trust ? TImapPushState::Idling : TImapPushState::Waiting;
    while (push.State() != want && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(push.State(), want) << push.LastError();
    if (!trust) {
      EXPECT_NE(push.LastError().find("certificate"), std::string::npos) << push.LastError();
    }
  }
}
