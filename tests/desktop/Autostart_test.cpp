// Logging-in start-up through the XDG autostart entry, and the folders of an
// installed program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "state/PopMain.h"
#include "store/AutostartOption.h"

namespace fs = std::filesystem;

using testsupport::TScopedEnv;

namespace {
std::string ExecLine(const std::string& entry) {
  const size_t at = entry.find("\nExec=");
  return at == std::string::npos ? "" : entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}
}  // namespace

TEST(Autostart, ExecKeyQuotesWhatTheFormatWants) {
  const struct {
    std::vector<std::string> Args;
    const char* Exec;
  } cases[] = {
      {{}, "/usr/bin/tarnwell"},
      {{"/home/ann/mail"}, "/usr/bin/tarnwell /home/ann/mail"},
      {{"/home/ann/My Mail"}, "/usr/bin/tarnwell \"/home/ann/My Mail\""},
      {{"/a/100%"}, "/usr/bin/tarnwell /a/100%%"},
      {{"/a/$HOME `x`"}, "/usr/bin/tarnwell \"/a/\\\\$HOME \\\\`x\\\\`\""},
      {{"/a/\"q\""}, "/usr/bin/tarnwell \"/a/\\\\\"q\\\\\"\""},
      {{"/a/b\\c"}, "/usr/bin/tarnwell \"/a/b\\\\\\\\c\""},
      {{"/a/line\nExec=evil"}, "/usr/bin/tarnwell \"/a/lineExec=evil\""},
  };
  for (const auto& c : cases) {
    const std::string entry = AutostartEntry("/usr/bin/tarnwell", c.Args);
    EXPECT_EQ(ExecLine(entry), c.Exec) << entry;
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  }
}

TEST(Autostart, OptionWritesAndRemovesTheEntry) {
  testsupport::TempDir home;
  TScopedEnv config("XDG_CONFIG_HOME", home.Path() + "config");
  const std::string file = home.Path() + "config/autostart/tarnwell.desktop";
  EXPECT_EQ(AutostartFileName(), file);

  TRecordingUI ui;
  TPopMain main(ui);
  main.Run.Params = {"/MULTIPLE", home.Path() + "data folder"};
  LoadAutostartOption(main);
  EXPECT_FALSE(main.Settings.Autostart);

  main.Settings.Autostart = true;
  ASSERT_TRUE(SaveAutostartOption(main));
  ASSERT_TRUE(fs::is_regular_file(file));
  const std::string text = testsupport::ReadFile(file);
  const std::string exec = ExecLine(text);
  EXPECT_NE(exec.find(ExecutableFolder() + "tarnwell"), std::string::npos) << text;
  const std::string folderArg = " \"" + home.Path() + "data folder\"";
  EXPECT_EQ(exec.substr(exec.size() - folderArg.size()), folderArg) << text;
  main.Settings.Autostart = false;
  LoadAutostartOption(main);
  EXPECT_TRUE(main.Settings.Autostart);

  main.Settings.Autostart = false;
  ASSERT_TRUE(SaveAutostartOption(main));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(SetAutostart(false, "/usr/bin/tarnwell", {}));  // removing what is not there is fine
}

TEST(Autostart, AFolderThatCannotBeMadeIsReported) {
  testsupport::TempDir home;
  testsupport::WriteFile(home.File("config"), "a file where the folder should be");
  TScopedEnv config("XDG_CONFIG_HOME", home.Path() + "config");
  TRecordingUI ui;
  TPopMain main(ui);
  main.Settings.Autostart = true;
  EXPECT_FALSE(SaveAutostartOption(main));
  EXPECT_FALSE(ui.Calls.empty());
}

TEST(Folders, AnInstalledProgramFindsItsFilesAndWritesOnlyToXdgFolders) {
  testsupport::TempDir root;
  TScopedEnv dataHome("XDG_DATA_HOME", root.Path() + "home/share");
  TScopedEnv configHome("XDG_CONFIG_HOME", root.Path() + "home/config");
  const std::string bin = root.Path() + "usr/bin/";
  fs::create_directories(bin);
  fs::create_directories(fs::path(bin + InstalledLayout().DataFolder) / "languages");
  const TFolders f = ResolveFolders({}, bin);
  EXPECT_EQ(f.InstallFolder, root.Path() + "usr/share/tarnwell/");
  EXPECT_EQ(f.PluginFolder, fs::path(bin + InstalledLayout().PluginFolder).lexically_normal().string());
  // <prefix>/bin is writable here (a DESTDIR, or root): the program still never writes there.
  EXPECT_EQ(f.ProgramFolder, root.Path() + "home/share/tarnwell/");
  EXPECT_EQ(f.DataFolder, root.Path() + "home/config/tarnwell/");

  // A build tree keeps everything beside the executable.
  const TFolders built = ResolveFolders({}, root.Path() + "build/bin");
  EXPECT_EQ(built.PluginFolder, root.Path() + "build/bin/plugins/");
}
