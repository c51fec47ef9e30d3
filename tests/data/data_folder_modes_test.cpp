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
  main.Paths.DataFolder = folders.DataFolder;
  main.Paths.ProgramFolder = folders.ProgramFolder;
  main.Paths.IniFileName = main.Paths.DataFolder + IniFileBaseName;
  main.Paths.RulesFileName = main.Paths.DataFolder + RulesFileBaseName;
  main.Paths.RulesLogFileName = main.Paths.DataFolder + RulesLogFileBaseName;
  main.Paths.CustomizeFileName = main.Paths.DataFolder + CustomizeFileBaseName;
  main.Settings.AutoUpdate = false;  // nothing is posted anywhere
  main.Settings.LogRules = true;
  main.Accounts.Add().Name = "Home";

  ASSERT_TRUE(SaveOptions(main));
  main.Rules.Add().Name = "spam words";
  ASSERT_TRUE(SaveRules(main));
  main.Lists.Allow.Add("friend@example.org");
  main.Lists.Block.Add("spam@example.net");
  ASSERT_TRUE(SaveLists(main));
  ASSERT_TRUE(main.Autorespond.LoadOrCreate(AutorespondFileName(main.Paths)));
  TCurrentMessage message;
  message.LoadText("From: spam@example.net\r\nSubject: offer\r\n\r\n", false);
  message.ParseHeader();
  LogRuleAction(main, 1, message, "DELETE", "spam words");
  ASSERT_TRUE(WriteToolbarLayout(main.Paths.CustomizeFileName, DefaultToolbarLayout()));

  int files = 0;
  for (const std::string& root : {main.Paths.DataFolder, main.Paths.ProgramFolder}) {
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
