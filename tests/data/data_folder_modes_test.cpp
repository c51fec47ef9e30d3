// The data folder and the program folder hold the user's settings, rules, lists, rule
// log and challenge ID: whatever the umask, every file the program writes there is
// readable by its owner only, and every folder it creates there too.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "filter/RuleLog.h"
#include "model/CurrentMessage.h"
#include "platform/Folders.h"
#include "present/ToolbarLayout.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "store/RuleStore.h"
#include "store/SettingsStore.h"

namespace {

class TScopedUmask {
 public:
  explicit TScopedUmask(mode_t mask) : FOld(::umask(mask)) {}
  ~TScopedUmask() { ::umask(FOld); }

 private:
  mode_t FOld;
};

TEST(DataFolderModes, EverySavedFileIsOwnerOnlyUnderTheUsualUmask) {
  const TScopedUmask umask(022);
  testsupport::TempDir dir;
  const testsupport::TScopedEnv dataHome("XDG_DATA_HOME", dir.File("share"));
  // A data folder named on the command line that does not exist yet, and the XDG
  // program folder (the executable's folder is not writable).
  const TFolders folders = ResolveFolders({dir.File("fresh/data")}, dir.File("no-such-bin"));

  TRecordingUI ui;
  TPopMain main(ui);
  main.FDataFolder = folders.DataFolder;
  main.FProgramFolder = folders.ProgramFolder;
  main.FIniFileName = main.FDataFolder + IniFileBaseName;
  main.FRulesFileName = main.FDataFolder + RulesFileBaseName;
  main.FRulesLogFileName = main.FDataFolder + RulesLogFileBaseName;
  main.FCustomizeFileName = main.FDataFolder + CustomizeFileBaseName;
  main.Settings.AutoUpdate = false;  // nothing is posted anywhere
  main.Settings.LogRules = true;
  main.Accounts.Add().Name = "Home";
  main.NumAccounts = 1;

  ASSERT_TRUE(SaveOptions(main));
  main.Rules.Add().Name = "spam words";
  main.NumRules = 1;
  ASSERT_TRUE(SaveRules(main));
  main.AllowList.Add("friend@example.org");
  main.BlockList.Add("spam@example.net");
  ASSERT_TRUE(SaveLists(main));
  ASSERT_TRUE(main.Autorespond.LoadOrCreate(AutorespondFileName(main)));
  TCurrentMessage message;
  message.LoadText("From: spam@example.net\r\nSubject: offer\r\n\r\n", false);
  message.ParseHeader();
  LogRuleAction(main, 1, message, "DELETE", "spam words");
  ASSERT_TRUE(WriteToolbarLayout(main.FCustomizeFileName, DefaultToolbarLayout()));

  int files = 0;
  for (const std::string& root : {main.FDataFolder, main.FProgramFolder}) {
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0) << root;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << root;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
      EXPECT_EQ(st.st_mode & 07777, want) << entry.path();
      files += S_ISREG(st.st_mode);
    }
  }
  EXPECT_EQ(files, 8);  // settings, rules, both lists, autoresponder, rule log, tool bars, the lists' lock
}

}  // namespace
