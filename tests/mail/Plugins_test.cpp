// Plug-in libraries: loading with the version check, the defaults of missing
// exports, the protocol table built from plug-ins, the notification calls, and
// the two sample plug-ins (notification log and local Maildir).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"
#include "mail/PluginNotify.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace fs = std::filesystem;
using testsupport::BinaryDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
class PluginFixture : public ::testing::Test {
 protected:
  PluginFixture() {
    Main.Paths.InstallFolder = Folder.Path();
    fs::create_directories(Folder.File("plugins"));
  }
  // Copies a built library (sample or test-only) into the plug-in folder.
  void Install(const std::string& name) {
    std::string from = BinaryDir() + "/bin/plugins/" + name;
    if (!fs::exists(from)) from = BinaryDir() + "/testplugins/" + name;
    fs::copy_file(from, Folder.File("plugins/" + name), fs::copy_options::overwrite_existing);
  }
  TPluginProtocol& Protocol(int index) {
    return dynamic_cast<TPluginProtocol&>(*Main.Mail.PluginList.at(index));
  }

  TempDir Folder;
  TRecordingUI UI;
  TPopMain Main{UI};
};

TPluginSetting Entry(int type, const std::string& dll, bool enabled = true) {
  return TPluginSetting{type, "name of " + dll, dll, enabled};
}
}  // namespace

// Bad libraries never crash: a missing or unreadable one is silently without
// entry points, one without a usable "InterfaceVersion" is rejected with the
// warning, an unknown type is left out, and a name with a path is not loaded.
TEST_F(PluginFixture, BadLibrariesGiveWarningsOrNothing) {
  Install("noversion.so");
  Install("version0.so");
  WriteFile(Folder.File("plugins/text.so"), "this is not a library\n");
  WriteFile(Folder.File("outside.so"), "");
  LoadPluginEntries(Main, {Entry(0, "noversion.so"), Entry(1, "version0.so"), Entry(0, "text.so"),
                           Entry(1, "missing.so"), Entry(7, "bare.so"), Entry(1, "../outside.so")});
  EXPECT_EQ(UI.Messages(), (std::vector<std::string>{"Incompatible Plugin:  noversion.so",
                                                     "Incompatible Plugin:  version0.so"}));
  ASSERT_EQ(Main.Mail.PluginList.size(), 5u);  // the type-7 entry is left out
  for (const auto& p : Main.Mail.PluginList) {
    EXPECT_EQ(p->DLLHandle, nullptr) << p->PluginDLLName;
    EXPECT_EQ(p->InitProc, nullptr);
    EXPECT_TRUE(p->PluginEnabled);
  }
  EXPECT_NE(dynamic_cast<TPluginNotify*>(Main.Mail.PluginList[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TPluginProtocol*>(Main.Mail.PluginList[1].get()), nullptr);
  ASSERT_EQ(Main.Mail.ProtocolList.size(), 1u);
  EXPECT_EQ(Main.Mail.ProtocolList[0].ProtocolName, "POP3");
  EXPECT_EQ(Main.Mail.ProtocolList[0].DefaultPort, 110);
  UnloadPluginLibrary(Main, 1);   // nothing loaded: nothing happens
  UnloadPluginLibrary(Main, 99);  // out of range: ignored
}

// A protocol plug-in that exports only "InterfaceVersion" gives every default.
TEST_F(PluginFixture, MissingExportsGiveTheDefaults) {
  Install("bare.so");
  LoadPluginEntries(Main, {Entry(1, "bare.so")});
  ASSERT_EQ(Main.Mail.PluginList.size(), 1u);
  TPluginProtocol& p = Protocol(0);
  EXPECT_NE(p.DLLHandle, nullptr);
  try {
    p.Connect("host", 1, "X", "u", "p", 1000);
    ADD_FAILURE() << "connected";
  } catch (const EConnectionError&) {
    ADD_FAILURE() << "must be a general error, not a connection error";
  } catch (const EPluginError& e) {
    EXPECT_STREQ(e.what(), "Plug-in Error: No Protocol to use in Connect");
  }
  char* text = nullptr;
  EXPECT_FALSE(p.Connected());
  EXPECT_EQ(p.CheckMessages(), -1);
  EXPECT_FALSE(p.RetrieveHeader(1, text));
  EXPECT_FALSE(p.RetrieveRaw(1, text));
  EXPECT_FALSE(p.RetrieveTop(1, 5, text));
  EXPECT_EQ(p.RetrieveMsgSize(1), -1);
  EXPECT_FALSE(p.UIDL(text, -1));
  EXPECT_FALSE(p.Delete(1));
  EXPECT_EQ(p.LastErrorMsg(), nullptr);
  EXPECT_EQ(text, nullptr);
  p.Disconnect();
  p.SetOnWork(TWorkCountEvent{});
  TShortString protocols;
  protocols.Assign("stale");
  p.Protocols(protocols);
  EXPECT_EQ(protocols.Text(), "");
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);  // offers no protocols
}

// The protocol list of a plug-in is split at commas outside quotes; ports that
// are missing or not numbers give -1. An empty error text after Connect is still
// an error; Boolean results count only their low byte; texts of a plug-in
// without FreePChar are released by the host.
TEST_F(PluginFixture, ProtocolTableAndConnectAccountWithAPlugin) {
  Install("oddproto.so");
  Install("bare.so");
  LoadPluginEntries(Main, {Entry(1, "bare.so"), Entry(1, "oddproto.so"), Entry(1, "oddproto.so", false)});
  std::vector<std::pair<std::string, int>> rows;
  for (const TProtocol& r : Main.Mail.ProtocolList) rows.emplace_back(r.ProtocolName, r.DefaultPort);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{
                      {"POP3", 110}, {"\"A,B\"", 143}, {"IMAP", 993}, {"X", -1}, {"Y", -1}, {"IMAPS", -1}}));
  TPluginProtocol* odd = &Protocol(1);
  EXPECT_EQ(Main.Mail.ProtocolList[2].Plugin, odd);
  EXPECT_EQ(FindProtocol(Main, "IMAP"), odd);
  EXPECT_EQ(FindProtocol(Main, "imap"), Main.Mail.POP3.get());  // names compare exactly
  EXPECT_EQ(FindProtocol(Main, "gone"), Main.Mail.POP3.get());

  TAccountItem& account = Main.Accounts.Add();
  account.Protocol = "IMAP";
  account.ProtocolObj = odd;
  try {
    ConnectAccount(Main, 1);
    ADD_FAILURE() << "an empty error text is still an error";
  } catch (const EConnectionError& e) {
    EXPECT_STREQ(e.what(), "Plug-in Error: ");
  }
  EXPECT_FALSE(account.Connecting);
  EXPECT_TRUE(odd->Connected());  // 0x101
  char* text = nullptr;
  EXPECT_TRUE(odd->RetrieveRaw(1, text));
  EXPECT_EQ(odd->TakeText(text), "line\r\n");
  EXPECT_EQ(text, nullptr);

  UnloadPluginLibrary(Main, 1);
  EXPECT_EQ(odd->DLLHandle, nullptr);
  EXPECT_FALSE(odd->Connected());
  EXPECT_THROW(odd->Connect("h", 1, "IMAP", "u", "p", 1), EPluginError);
}

TEST_F(PluginFixture, ConnectAccountClearsConnectingOnPop3Failure) {
  TAccountItem& account = Main.Accounts.Add();
  account.Server = "";  // no server: the built-in POP3 fails at once
  account.Port = 110;
  account.ProtocolObj = Main.Mail.POP3.get();
  EXPECT_THROW(ConnectAccount(Main, 1), EConnectionError);
  EXPECT_FALSE(account.Connecting);
}

// The notification plug-in writes every call to its log; a disabled copy is
// never called (its Init would log a second "Init").
TEST_F(PluginFixture, NotificationLogPluginIsToldEverything) {
  Install("notifylog.so");
  const std::string log = Folder.File("notify.log");
  setenv("TARNWELL_NOTIFYLOG", log.c_str(), 1);
  LoadPluginEntries(Main, {Entry(0, "notifylog.so"), Entry(0, "notifylog.so", false)});
  NotifyPluginsCounts(Main, 5, 2, 1, true);
  NotifyPluginsMessage(Main, "Ann <ann@x>", "me@x", "Hello\r\nthere", 45000.5, false, true, false, true);
  NotifyPluginsBody(Main, "Subject: Hello\r\n", "Body\r\n");
  unsetenv("TARNWELL_NOTIFYLOG");
  std::string text = ReadFile(log);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start + 20, end - start - 20));  // without the time stamp
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Init", "Notify total=5 unviewed=2 new=1 reset_tray=1",
                "MessageCheck from=\"Ann <ann@x>\" to=\"me@x\" subject=\"Hello  there\" date=45000.500000 "
                "viewed=0 new=1 important=0 spam=1",
                "MessageBody header=16 bytes body=6 bytes"}));
}

// An account on the MAILDIR protocol reads a local Maildir through the interface.
TEST_F(PluginFixture, MaildirPluginServesALocalMaildir) {
  Install("maildir.so");
  TempDir box;
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(box.File(sub));
  WriteFile(box.File("new/1700000002.M2.host"), "Subject: two\n\nsecond\n");
  WriteFile(box.File("cur/1700000001.M1.host:2,S"), "From: a@b\nSubject: one\n\nline 1\nline 2\nline 3\n");
  WriteFile(box.File("new/.hidden"), "not a message");
  LoadPluginEntries(Main, {Entry(1, "maildir.so")});
  ASSERT_EQ(Main.Mail.ProtocolList.size(), 2u);
  EXPECT_EQ(Main.Mail.ProtocolList[1].ProtocolName, "MAILDIR");
  EXPECT_LT(Main.Mail.ProtocolList[1].DefaultPort, 0);

  TAccountItem& account = Main.Accounts.Add();
  account.Protocol = "MAILDIR";
  account.Port = -1;
  account.Login = box.Path();
  account.ProtocolObj = FindProtocol(Main, account.Protocol);
  TPluginProtocol& p = *account.ProtocolObj;
  int32_t reported = 0;
  p.SetOnWork(TWorkCountEvent{[](void* c, int32_t n) { *static_cast<int32_t*>(c) = n; }, &reported});

  ConnectAccount(Main, 1);
  ASSERT_TRUE(p.Connected());
  EXPECT_EQ(p.CheckMessages(), 2);
  char* text = nullptr;
  ASSERT_TRUE(p.UIDL(text, -1));
  EXPECT_EQ(p.TakeText(text), "1 1700000001.M1.host\r\n2 1700000002.M2.host\r\n");
  ASSERT_TRUE(p.UIDL(text, 2));
  EXPECT_EQ(p.TakeText(text), "2 1700000002.M2.host\r\n");
  ASSERT_TRUE(p.RetrieveHeader(1, text));
  EXPECT_EQ(p.TakeText(text), "From: a@b\r\nSubject: one\r\n");
  ASSERT_TRUE(p.RetrieveTop(1, 2, text));
  EXPECT_EQ(p.TakeText(text), "From: a@b\r\nSubject: one\r\n\r\nline 1\r\nline 2\r\n");
  ASSERT_TRUE(p.RetrieveRaw(2, text));
  EXPECT_EQ(p.TakeText(text), "Subject: two\r\n\r\nsecond\r\n");
  EXPECT_EQ(reported, 24);
  EXPECT_EQ(p.RetrieveMsgSize(2), 24);
  EXPECT_EQ(p.RetrieveMsgSize(3), -1);
  EXPECT_FALSE(p.RetrieveRaw(3, text));
  EXPECT_TRUE(p.Delete(1));
  p.Disconnect();
  EXPECT_FALSE(p.Connected());
  EXPECT_FALSE(fs::exists(box.File("cur/1700000001.M1.host:2,S")));
  EXPECT_TRUE(fs::exists(box.File("new/1700000002.M2.host")));

  account.Login = box.File("nothing-here");
  try {
    ConnectAccount(Main, 1);
    ADD_FAILURE() << "connected to a folder that is not a Maildir";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Plug-in Error: Not a Maildir folder: " + box.File("nothing-here"));
  }
  EXPECT_FALSE(p.Connected());
}

// Reading the options again replaces the plug-in objects, but the old ones stay
// valid for accounts that still hold them.
TEST_F(PluginFixture, ReloadKeepsObjectsAccountsHold) {
  Install("maildir.so");
  LoadPluginEntries(Main, {Entry(1, "maildir.so")});
  TPluginProtocol* old = FindProtocol(Main, "MAILDIR");
  LoadPluginEntries(Main, {});
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);
  EXPECT_EQ(FindProtocol(Main, "MAILDIR"), Main.Mail.POP3.get());
  TShortString protocols;
  old->Protocols(protocols);  // still callable
  EXPECT_EQ(protocols.Text(), "MAILDIR:-1");
}

TEST_F(PluginFixture, SettingsSectionRoundTrip) {
  TIniFile ini;
  ini.SetText(
      "[Plug-ins]\nCount=3\nPluginType1=1\nPluginName1=Local Maildir\nPluginDLLName1=maildir.so\n"
      "PluginEnabled1=1\nPluginType2=0\nPluginName2=Log\nPluginDLLName2=notifylog.so\nPluginEnabled2=0\n");
  std::vector<TPluginSetting> entries = ReadPluginSettings(ini);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].PluginDLLName, "maildir.so");
  EXPECT_TRUE(entries[0].PluginEnabled);
  EXPECT_EQ(entries[1].PluginType, 0);
  EXPECT_FALSE(entries[1].PluginEnabled);
  EXPECT_EQ(entries[2].PluginName, "");  // missing keys take their defaults
  TIniFile out;
  WritePluginSettings(out, {entries[0]});
  EXPECT_EQ(out.Text(),
            "[Plug-ins]\nCount=1\nPluginName1=Local Maildir\nPluginDLLName1=maildir.so\nPluginEnabled1=1\n"
            "PluginType1=1\n");

  TIniFile none;
  LoadPlugins(Main, none);  // no section: only POP3
  EXPECT_TRUE(Main.Mail.PluginList.empty());
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);
}
