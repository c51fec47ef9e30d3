// Which parts count as executable, the names parts are written under, and the
// private folder opened parts go to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestPaths.h"
#include "platform/AttachmentSafety.h"
#include "platform/DesktopFiles.h"
#include "platform/PrivateTempFolder.h"

// Names are judged by their extension without regard to case, so "PHOTO.SCR" counts as executable.
// A name that is only "exe", with no dot before it, does not count, and neither does a name with
// no extension.
TEST(AttachmentSafety, ExecutableNames) {
  const std::pair<const char*, bool> cases[] = {
      {"setup.exe", true},  {"PHOTO.SCR", true},    {"run.sh", true},       {"app.desktop", true},
      {"x.AppImage", true}, {"tool.jar", true},     {"a.py", true},         {"b.pl", true},
      {"fw.bin", true},     {"install.run", true},  {"photo.jpg", false},   {"report.pdf", false},
      {"notes.txt", false}, {"archive.zip", false}, {"noextension", false}, {"exe", false},
  };
  // Streaming the name after each check labels a failure with the case that caused it, since one
  // loop runs them all.
  for (const auto& [name, executable] : cases) EXPECT_EQ(IsExecutableName(name), executable) << name;
}

TEST(AttachmentSafety, SharedMimeDatabaseTypesScriptsAsExecutable) {
  // An empty type for a plain ".lua" name is taken as the sign that no shared MIME database is
  // installed, so the test is skipped there rather than failed.
  if (MimeTypeOfName("x.lua").empty()) GTEST_SKIP() << "no shared MIME database";
  // No extension list names these; the database knows them as scripts.
  EXPECT_TRUE(IsExecutableName("config.lua"));
  EXPECT_TRUE(IsExecutableName("x.awk"));
  EXPECT_TRUE(IsExecutableMimeType("application/x-shellscript"));
  EXPECT_FALSE(IsExecutableMimeType("image/png"));
  EXPECT_FALSE(IsExecutableName("holiday.png"));
}

// Content counts by its first bytes, whatever the part is called. A byte-order mark before "#!"
// still counts. "[Desktop Entry]" counts after comment and blank lines, but not inside a line of
// text. The ELF literal is split after "\x7f" because "E" is a hex digit and would otherwise join
// the escape.
TEST(AttachmentSafety, ExecutableContentUnderAnyName) {
  const std::pair<std::string, bool> cases[] = {
      {std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       true},
      {"MZ\x90\x00", true},
      {"#!/bin/sh\nrm -rf ~\n", true},
      {"\xEF\xBB\xBF#!/usr/bin/python3\n", true},
      {"# comment\n\n[Desktop Entry]\nExec=x\n", true},
      {"Hello [Desktop Entry]\n", false},
      {"\x89PNG\r\n", false},
      {"", false},
  };
  for (const auto& [data, executable] : cases) EXPECT_EQ(IsExecutableContent(data), executable) << data;
}

// Directory parts before either "/" or "\\" are dropped, control bytes are removed, and a leading
// dot and surrounding spaces are stripped. Whatever leaves nothing, like "../" or "", becomes
// "attachment".
TEST(AttachmentSafety, SafeNamesKeepTheLastComponentOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"../../etc/passwd", "passwd"},
      {"/etc/shadow", "shadow"},
      {"..\\..\\boot.ini", "boot.ini"},
      {"a\x01"
       "b\x1b[31m.txt",
       "ab[31m.txt"},
      {"../", "attachment"},
      {".bashrc", "bashrc"},
      {"  report.pdf  ", "report.pdf"},
      {"", "attachment"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeAttachmentName(name), safe) << name;
}

// TMPDIR points at a test directory so the folder is made there. "../a.txt" is reduced to "a.txt",
// so the second write of that name gets "a1.txt" and does not replace the first. Once the inner
// block ends the folder's life, the file and the folder must both be gone.
TEST(PrivateTempFolder, PrivateFilesNeverOverwrittenAndRemovedWithTheFolder) {
  testsupport::TempDir tmp;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  std::string folder;
  std::string first, second;
  {
    TPrivateTempFolder temp;
    first = temp.WriteFile("../a.txt", "one");
    second = temp.WriteFile("a.txt", "two");
    folder = temp.Folder();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::filesystem::path(first).filename(), "a.txt");
    EXPECT_EQ(std::filesystem::path(second).filename(), "a1.txt");
    // Folder() ends with a slash, as the comparison with the file's parent path plus "/" shows.
    EXPECT_EQ(std::filesystem::path(first).parent_path().string() + "/", folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(first);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one");
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(folder));
  unsetenv("TMPDIR");
}

// A symbolic link already sits under "x.txt" and points at another file. WriteUniqueFile must
// count that name as taken and write "x1.txt", so the target still reads "keep".
TEST(PrivateTempFolder, ALinkPlantedUnderTheNextNameIsNotFollowed) {
  testsupport::TempDir dir;
  const std::string target = dir.File("target");
  { std::ofstream(target) << "keep"; }
  std::filesystem::create_symlink(target, dir.File("x.txt"));
  std::string error;
  const std::string path = WriteUniqueFile(dir.Path(), "x.txt", "new", &error);
  EXPECT_EQ(std::filesystem::path(path).filename(), "x1.txt") << error;
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
}
