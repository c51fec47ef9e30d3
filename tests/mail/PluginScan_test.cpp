// The plug-ins page's work on the plug-in set: the folder scan, switching entries on
// and off, and what accounts keep across a scan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "mail/PluginProtocol.h"
#include "state/PopMain.h"
#include "store/PluginScan.h"
#include "store/Plugins.h"

namespace fs = std::filesystem;
using testsupport::BinaryDir;
using testsupport::TempDir;

namespace {
class PluginScanFixture : public ::testing::Test {
 protected:
  PluginScanFixture() { Main.Paths.InstallFolder = Folder.Path(); }
  void Install(const std::string& name) {
    fs::create_directories(Folder.File("plugins"));
    std::string from = BinaryDir() + "/bin/plugins/" + name;
    if (!fs::exists(from)) from = BinaryDir() + "/testplugins/" + name;
    fs::copy_file(from, Folder.File("plugins/" + name), fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& p : Main.Mail.PluginList) out.push_back(p->PluginDLLName);
    return out;
  }
  TempDir Folder;
  TRecordingUI UI;
  TPopMain Main{UI};
};
}  // namespace

// Only libraries with a version, a name and a type become entries, loaded but not
// started; one with a name but no usable version is named in a warning; anything else
// in the folder is passed over silently.
TEST_F(PluginScanFixture, ScanListsUsableLibrariesAndWarnsOfIncompatibleOnes) {
  EXPECT_FALSE(ScanPlugins(Main));  // no folder: nothing, and nothing changed
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);
  for (const char* name : {"notifylog.so", "maildir.so", "noversion.so", "version0.so", "bare.so"})
    Install(name);
  testsupport::WriteFile(Folder.File("plugins/text.so"), "not a library\n");
  EXPECT_TRUE(ScanPlugins(Main));
  EXPECT_EQ(Files(), (std::vector<std::string>{"maildir.so", "notifylog.so"}));
  EXPECT_EQ(UI.Messages(), (std::vector<std::string>{"Incompatible Plugin:  noversion.so"}));
  for (const auto& p : Main.Mail.PluginList) {
    EXPECT_FALSE(p->PluginEnabled);
    EXPECT_NE(p->DLLHandle, nullptr);
  }
  EXPECT_EQ(Main.Mail.PluginList[0]->PluginType, 1);
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);  // disabled protocol plug-ins offer nothing
  EXPECT_FALSE(ScanPlugins(Main));               // same folder: the same number of entries
}

// Switching on starts the plug-in and offers its protocols at once; switching off stops
// it; a rescan keeps the switch by display name without starting it again.
TEST_F(PluginScanFixture, SwitchingStartsAndStopsAndARescanKeepsTheChoice) {
  Install("notifylog.so");
  Install("maildir.so");
  const std::string log = Folder.File("notify.log");
  setenv("TARNWELL_NOTIFYLOG", log.c_str(), 1);
  ScanPlugins(Main);
  const std::string maildir = Main.Mail.PluginList[0]->PluginName,
                    notify = Main.Mail.PluginList[1]->PluginName;
  EXPECT_TRUE(SetPluginsEnabled(Main, maildir, true));
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 2u);
  EXPECT_FALSE(SetPluginsEnabled(Main, maildir, true));  // already on
  EXPECT_TRUE(SetPluginsEnabled(Main, notify, true));
  ScanPlugins(Main);
  EXPECT_TRUE(Main.Mail.PluginList[0]->PluginEnabled);
  EXPECT_TRUE(Main.Mail.PluginList[1]->PluginEnabled);
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 2u);
  EXPECT_TRUE(SetPluginsEnabled(Main, notify, false));
  EXPECT_TRUE(SetPluginsEnabled(Main, maildir, false));
  EXPECT_EQ(Main.Mail.ProtocolList.size(), 1u);
  unsetenv("TARNWELL_NOTIFYLOG");
  const std::string text = testsupport::ReadFile(log);
  EXPECT_NE(text.find("Init"), std::string::npos);
  EXPECT_EQ(text.find("Init"), text.rfind("Init"));  // started once, not again by the rescan
  EXPECT_NE(text.find("Unload"), std::string::npos);
  // The page closes: disabled libraries are released.
  ReleaseDisabledPlugins(Main);
  for (const auto& p : Main.Mail.PluginList) EXPECT_EQ(p->DLLHandle, nullptr);
}

// An account bound to a plug-in's protocol object keeps a live object across a rescan.
TEST_F(PluginScanFixture, AnAccountsProtocolObjectOutlivesTheScan) {
  Install("maildir.so");
  ScanPlugins(Main);
  SetPluginsEnabled(Main, Main.Mail.PluginList[0]->PluginName, true);
  TAccountItem& account = Main.Accounts.Add();
  account.ProtocolObj = Main.Mail.ProtocolList.at(1).Plugin;
  ASSERT_NE(account.ProtocolObj, nullptr);
  SetPluginsEnabled(Main, Main.Mail.PluginList[0]->PluginName, false);
  ScanPlugins(Main);
  bool kept = false;
  for (const auto& p : Main.Mail.RetiredPlugins)
    if (p.get() == account.ProtocolObj) kept = p->DLLHandle != nullptr;
  EXPECT_TRUE(kept);
  // Closing the page releases the new, unused entry; the account's object keeps its own.
  ReleaseDisabledPlugins(Main);
  EXPECT_EQ(Main.Mail.PluginList.at(0)->DLLHandle, nullptr);
  EXPECT_NE(account.ProtocolObj->DLLHandle, nullptr);
}

// "Plug-in Options..." calls the plug-in's own dialog with the window as owner; a
// plug-in without one is left alone.
TEST_F(PluginScanFixture, OptionsDialogOfThePluginThatHasOne) {
  Install("withoptions.so");
  Install("notifylog.so");
  ScanPlugins(Main);
  ASSERT_EQ(Files(), (std::vector<std::string>{"notifylog.so", "withoptions.so"}));
  const std::string mark = Folder.File("options-shown");
  setenv("TARNWELL_SHOWOPTIONS", mark.c_str(), 1);
  int owner = 0;
  EXPECT_FALSE(ShowPluginOptions(Main, 0, &owner));
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_TRUE(ShowPluginOptions(Main, 1, &owner));
  EXPECT_FALSE(ShowPluginOptions(Main, 7, &owner));  // no such entry
  unsetenv("TARNWELL_SHOWOPTIONS");
  EXPECT_EQ(testsupport::ReadFile(mark), "owner");
}
