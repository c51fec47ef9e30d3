// The desktop's mail programs offered on the Defaults page: .desktop entries that
// handle mailto: links, with their command lines cleaned of field codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "TestPaths.h"
#include "platform/MailPrograms.h"
#include "present/OptionPages.h"

// A .desktop text is taken only if it has an Exec, no NoDisplay=true, and the mailto scheme in the
// MimeType of its own group; LF and CRLF line ends both work. In the command, %u and %U are
// dropped and %% becomes one %, so the quoted path keeps its spaces and the trailing field code
// leaves no space.
TEST(MailPrograms, OnlyVisibleMailtoHandlersWithTheirCommands) {
  struct Case {
    const char* Text;
    bool Taken;
    const char* Command;
  } cases[] = {
      {"[Desktop Entry]\nName=Mailer\nExec=mailer --compose "
       "%u\nIcon=mailer\nMimeType=text/plain;x-scheme-handler/mailto;\n",
       true, "mailer --compose"},
      {"[Desktop Entry]\r\nName=Win\r\nExec=\"/opt/win mail/run\" %U "
       "%%\r\nMimeType=x-scheme-handler/mailto\r\n",
       true, "\"/opt/win mail/run\" %"},
      {"[Desktop Entry]\nName=Viewer\nExec=viewer %f\nMimeType=text/plain;\n", false, ""},
      {"[Desktop Entry]\nName=Hidden\nExec=h\nNoDisplay=true\nMimeType=x-scheme-handler/mailto;\n", false,
       ""},
      {"[Desktop Entry]\nName=NoExec\nMimeType=x-scheme-handler/mailto;\n", false, ""},
      // Keys of another group are not the entry's.
      {"[Desktop Entry]\nName=Split\nExec=split\n[Desktop Action new]\nMimeType=x-scheme-handler/mailto;\n",
       false, ""},
  };
  // Command is compared only for taken entries, since nothing is promised about p when one is
  // rejected.
  for (const Case& c : cases) {
    TMailProgram p;
    EXPECT_EQ(ParseMailProgram(c.Text, p), c.Taken) << c.Text;
    if (c.Taken) {
      EXPECT_EQ(p.Command, c.Command);
    }
  }
}

// The applications folder under XDG_DATA_HOME and under each XDG_DATA_DIRS entry are searched,
// including subfolders such as vendor/. The user's zed.desktop hides the system file of the same
// name, leaving two programs sorted by name: Abc, then Zed.
TEST(MailPrograms, FoundInTheDataFoldersUserFirstSortedByName) {
  testsupport::TempDir home, system;
  namespace fs = std::filesystem;
  fs::create_directories(home.File("applications"));
  fs::create_directories(system.File("applications/vendor"));
  const std::string mailto = "MimeType=x-scheme-handler/mailto;\n";
  testsupport::WriteFile(home.File("applications/zed.desktop"),
                         "[Desktop Entry]\nName=Zed\nExec=zed-user\n" + mailto);
  testsupport::WriteFile(system.File("applications/zed.desktop"),
                         "[Desktop Entry]\nName=Zed\nExec=zed-system\n" + mailto);
  testsupport::WriteFile(system.File("applications/vendor/abc.desktop"),
                         "[Desktop Entry]\nName=Abc\nExec=abc\n" + mailto);
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  setenv("XDG_DATA_DIRS", system.Path().c_str(), 1);
  const std::vector<TMailProgram> found = DesktopMailPrograms();
  // The variables are removed before the assertions, because a failing ASSERT returns early and
  // would leave them set for later tests.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Command, "abc");
  EXPECT_EQ(found[1].Command, "zed-user");
}

TEST(OptionPagesTable, NumbersNamesAndLanguageChoices) {
  // ReadNumberText trims spaces and falls back to the default when the text is empty, not all
  // digits, or beyond int range ("99999999999" gives 5).
  EXPECT_EQ(ReadNumberText(" 42 ", 7), 42);
  EXPECT_EQ(ReadNumberText("abc", 120), 120);
  EXPECT_EQ(ReadNumberText("", 3), 3);
  EXPECT_EQ(ReadNumberText("12x", 3), 3);
  EXPECT_EQ(ReadNumberText("99999999999", 5), 5);
  // Every control has a unique name and edits one field of the settings.
  std::set<std::string> names;
  for (const TOptionControl& c : OptionControls()) {
    EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
    // The three pointer tests add up as 0 or 1, so a sum of 1 means exactly one field kind. A
    // non-empty EnabledBy must name a control that exists.
    EXPECT_EQ((c.Bool != nullptr) + (c.Int != nullptr) + (c.Text != nullptr), 1) << c.Name;
    if (!c.EnabledBy.empty()) {
      EXPECT_NE(FindOptionControl(c.EnabledBy), nullptr) << c.Name;
    }
  }
  TSettings s;
  s.Languages = {"English", "Svenska", "Deutsch"};
  auto same = [](const std::string& t) { return t; };
  // English stays first and the other languages are sorted by the name the passed function gives,
  // here unchanged. LanguageIndexOfChoice maps a shown name back to its index in Languages
  // ("Svenska" is 1), or -1 when unknown.
  EXPECT_EQ(LanguageChoices(s, same), (std::vector<std::string>{"English", "Deutsch", "Svenska"}));
  EXPECT_EQ(LanguageIndexOfChoice(s, "Svenska", same), 1);
  EXPECT_EQ(LanguageIndexOfChoice(s, "Klingon", same), -1);
}
