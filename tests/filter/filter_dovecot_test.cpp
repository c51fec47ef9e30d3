// The filter inside a real account check: a private Dovecot on loopback, the
// built-in POP3 object, an SMTP sink for challenges.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Dovecot.h"
#include "FilterFixture.h"
#include "SmtpSink.h"
#include "app/PopMain.h"
#include "check/CurrentMessage.h"
#include "filter/FilterEngine.h"
#include "mail/PluginPOP3.h"
#include "filter/FilterPaths.h"
#include "filter/Lists.h"

using testsupport::ReadFile;
namespace fs = std::filesystem;

class FilterDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
    testsupport::Dovecot::TOptions options;
    options.User = "alice@example.org";  // the login holds "@": challenges come from it
    Server = std::make_unique<testsupport::Dovecot>(options);
    Main.FDataFolder = Dir.Path() + "data/";
    Main.FProgramFolder = Dir.Path() + "prog/";
    fs::create_directories(Main.FDataFolder);
    fs::create_directories(Main.FProgramFolder);
    Main.FRulesLogFileName = Main.FDataFolder + "Rules.log";
    Main.Settings.TimeOut = 20;
    Main.Settings.SafeDelete = false;
    TAccountItem& a = Main.Accounts.Add();
    a.Name = "Dovecot";
    a.Server = "127.0.0.1";
    a.Port = Server->PlainPort();
    a.Login = Server->User();
    a.Password = Server->Password();
    a.TLS = "off";
    a.Enabled = true;
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = Sink.Port();
    a.ProtocolObj = Main.ProtocolList[0].Plugin;
    Main.NumAccounts = 1;
  }

  static std::string Mail(const std::string& from, const std::string& subject, const std::string& id) {
    return "From: " + from + "\r\nTo: alice@example.org\r\nSubject: " + subject +
           "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\nMessage-ID: <" + id + "@test>\r\n\r\nBody of " + id +
           "\r\n.starts with a dot\r\n";
  }

  std::vector<std::string> JunkFiles() {
    std::vector<std::string> names;
    if (fs::exists(JunkFolder(Main)))
      for (const auto& e : fs::directory_iterator(JunkFolder(Main))) names.push_back(e.path().filename().string());
    return names;
  }

  testsupport::TempDir Dir;
  testsupport::SmtpSink Sink;
  std::unique_ptr<testsupport::Dovecot> Server;
  TRecordingUI UI;
  TPopMain Main{UI};
};

TEST_F(FilterDovecot, AnUnknownSendersMessageIsFetchedWholeThroughTheOpenConnection) {
  const std::string text = Mail("Stranger <stranger@spam.example>", "Hello", "s1");
  Server->AddMessage(text);
  TPluginPOP3 pop3;
  pop3.Security = TPop3Security::Off;
  pop3.Connect("127.0.0.1", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 20000);
  Main.Account(1).ProtocolObj = &pop3;
  char* header = nullptr;
  ASSERT_TRUE(pop3.RetrieveHeader(1, header));
  Main.CurrentMessage.LoadText(pop3.TakeText(header), false);
  Main.CurrentMessage.ParseHeader();
  Main.Account(1).Mail->Add().MsgNum = 1;
  FilterMessage(Main, 1, 1);
  pop3.Disconnect();
  EXPECT_EQ(Main.DeleteList, (std::vector<int>{1}));
  const auto files = JunkFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(JunkFolder(Main) + files[0]), text + ".\r\n");
  EXPECT_EQ(Sink.WaitForMessages(1).size(), 1u);
}
