/*
 * TIniFile is checked both as text in memory and as a file. SetText parses text, and the Read
 * functions convert values or fall back to the default passed in. Writes keep existing sections,
 * keys and comments in place, and Text() gives back a cleaned form without the damaged lines.
 * UpdateFile saves to disk: the tests show it leaves an owner-only file and no temporary file,
 * keeps the old file when a write or rename fails, and names the path in its error. The failure
 * test sends file operations through a TFailingLayer set with TFileLayer::SetCurrent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "StoreFixture.h"
#include "base/IniFile.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(IniFile, NamesIgnoreCaseAndOrderIsKept) {
  TIniFile ini;
  ini.SetText("[Zeta]\nB=2\nA=1\n; note\n[alpha]\nKey=v\n");
  EXPECT_EQ(ini.ReadString("ZETA", "b", ""), "2");
  EXPECT_EQ(ini.ReadString("Alpha", "KEY", ""), "v");
  ini.WriteString("ALPHA", "key", "w");
  ini.WriteString("zeta", "C", "3");
  ini.WriteString("New", "X", "y");
  // An existing name keeps its first spelling ("alpha", "Key") while its value changes; a new key
  // goes after the section's last line, comment included, and a blank line separates sections.
  EXPECT_EQ(ini.Text(), "[Zeta]\nB=2\nA=1\n; note\nC=3\n\n[alpha]\nKey=w\n\n[New]\nX=y\n");
}

TEST(IniFile, NumbersBooleansAndTimes) {
  TIniFile ini;
  ini.SetText(
      "[S]\ndec=42\nneg=-7\ndollar=$1F\nhex=0x10\nbad=abc\nbig=99999999999\nblank= 5 \n"
      "t1=20:00\nt2=7:05:09\nt3=25:00\nt4=noon\nb0=0\nb5=5\nbx=yes\n");
  struct {
    const char* key;
    int32_t expected;
  } ints[] = {{"dec", 42}, {"neg", -7}, {"dollar", 31}, {"hex", 16},
              {"bad", 9},  {"big", 9},  {"blank", 5},   {"none", 9}};
  // "$1F" is hex 31 and "0x10" is 16, and the spaces around " 5 " are dropped; "abc", 99999999999
  // (too big for 32 bits) and the missing key "none" all give the default 9.
  for (auto& c : ints) EXPECT_EQ(ini.ReadInteger("s", c.key, 9), c.expected) << c.key;
  EXPECT_EQ(ini.ReadTime("S", "t1", 1), 20 * 3600);
  EXPECT_EQ(ini.ReadTime("S", "t2", 1), 7 * 3600 + 5 * 60 + 9);
  // ReadTime turns "h:mm" or "h:mm:ss" into seconds and returns the default for an hour of 25 or
  // for text that is not a time.
  EXPECT_EQ(ini.ReadTime("S", "t3", 1), 1);
  EXPECT_EQ(ini.ReadTime("S", "t4", 1), 1);
  EXPECT_FALSE(ini.ReadBool("S", "b0", true));
  EXPECT_TRUE(ini.ReadBool("S", "b5", false));
  // A nonzero number reads as true, but text that is not a number returns the default passed in,
  // so "yes" reads true or false depending on it.
  EXPECT_TRUE(ini.ReadBool("S", "bx", true));
  EXPECT_FALSE(ini.ReadBool("S", "bx", false));
  ini.WriteTime("S", "t5", 8 * 3600);
  ini.WriteBool("S", "b6", true);
  // WriteTime pads to HH:MM:SS: 8 * 3600 seconds is written as 08:00:00.
  EXPECT_EQ(ini.ReadString("S", "t5", ""), "08:00:00");
  EXPECT_EQ(ini.ReadString("S", "b6", ""), "1");
}

// Each damaged text keeps what can be read. A line with binary bytes is dropped, and a last line
// without a newline is kept and ended. A repeated key keeps its first value and a repeated section
// merges into the first. Lines without "=" go, a lone CR ends a line, byte order marks are removed
// even after leading spaces, and keys before any section stay at the top.
TEST(IniFile, BadInputLoadsWhatCanBeReadAndSavesCleanly) {
  struct {
    const char* name;
    std::string text;
    std::string clean;
  } cases[] = {
      {"empty", "", ""},
      {"binary", std::string("\x00\x01\xff[A]\x02", 6) + "\n[B]\nk=v\n", "[B]\nk=v\n"},
      {"truncated", "[A]\nk=v\nlast=tru", "[A]\nk=v\nlast=tru\n"},
      {"duplicates", "[A]\nk=1\nK=2\n[B]\nx=1\n[a]\nj=3\n", "[A]\nk=1\nj=3\n\n[B]\nx=1\n"},
      {"no equals", "[A]\njust text\nk=v\n", "[A]\nk=v\n"},
      {"CR only and BOM", "\xEF\xBB\xBF[A]\rk=v\r", "[A]\nk=v\n"},
      {"BOM inside", "x=1\n\xEF\xBB\xBFk=v\n[A]\n\xEF\xBB\xBF\xEF\xBB\xBFj=w\n \xEF\xBB\xBFi=u\n",
       "x=1\nk=v\n\n[A]\nj=w\ni=u\n"},
      {"BOM before a section", "\xEF\xBB\xBF[A]\n k=1\n  \xEF\xBB\xBF [B=]\nj=2\n\xEF\xBB\xBF ;c\n",
       "[A]\nk=1\n\n[B=]\nj=2\n;c\n"},
      {"before any section", "k=v\n[A]\nx=y\n", "k=v\n\n[A]\nx=y\n"},
  };
  for (auto& c : cases) {
    TIniFile ini;
    ini.SetText(c.text);
    EXPECT_EQ(ini.Text(), c.clean) << c.name;
  }
}

TEST(IniFile, ValueWithLineBreakCannotStartNewKey) {
  TIniFile ini;
  ini.WriteString("Account1", "Name", "evil\n[Options]\nPassword=x");
  TIniFile back;
  back.SetText(ini.Text());
  EXPECT_FALSE(back.SectionExists("Options"));
  // Each line break in the value is saved as a space, so the text reloads as one key and no
  // [Options] section appears.
  EXPECT_EQ(back.ReadString("Account1", "Name", ""), "evil [Options] Password=x");
}

// A control character in a value (a rule text holding \x1f) survives a save and a load;
// the same character in a key name still marks a damaged line.
TEST(IniFile, ControlCharactersInValuesRoundTrip) {
  std::string all;
  // Every control character except CR and LF, 30 of them, goes into one value.
  for (int c = 0; c < 0x20; ++c)
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  TIniFile ini;
  ini.WriteString("Rule1", "Text", "spam\x1fword");
  ini.WriteString("Rule1", "All", all);
  ini.WriteString("Rule1", "After", "kept");
  TIniFile back;
  back.SetText(ini.Text());
  EXPECT_EQ(back.ReadString("Rule1", "Text", "missing"), "spam\x1fword");
  EXPECT_EQ(back.ReadString("Rule1", "All", "missing"), all);
  EXPECT_EQ(back.ReadString("Rule1", "After", "missing"), "kept");
  // A control character in a key name drops the whole line, while one in a value is kept.
  back.SetText("[A]\nk\x01ey=v\nok=\x02\n");
  EXPECT_EQ(back.Text(), "[A]\nok=\x02\n");
}

TEST(IniFile, UpdateFileReplacesAtomicallyWithOwnerOnlyMode) {
  testsupport::TempDir dir;
  std::string path = dir.File("s.ini");
  TIniFile ini(path);
  ini.WriteString("A", "k", "v");
  ASSERT_TRUE(ini.UpdateFile(true));
  EXPECT_EQ(ReadFile(path), "[A]\nk=v\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the file itself is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(IniFile, FailedWriteOrRenameLeavesPreviousFile) {
  testsupport::TempDir dir;
  std::string path = dir.File("s.ini");
  WriteFile(path, "[A]\nk=old\n");
  for (bool failRename : {true, false}) {
    TFailingLayer layer;
    // One pass makes the rename fail and the other the write; each must leave the old content and
    // no leftover file in the folder.
    layer.FailRename = failRename;
    layer.FailWrite = !failRename;
    TFileLayer::SetCurrent(&layer);
    TIniFile ini(path);
    ini.WriteString("A", "k", std::string(10000, 'n'));
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(false, &error));
    // The real layer is restored right after the call, so the checks below and the next pass use
    // it.
    TFileLayer::SetCurrent(nullptr);
    // The error text carries the system message for the failure the layer injected.
    EXPECT_NE(error.find(failRename ? "Input/output error" : "No space left"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), "[A]\nk=old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
}

TEST(IniFile, MissingFileReadsDefaultsAndUnwritableFolderReportsError) {
  // A path in a folder that does not exist: reads give their defaults, and saving fails with the
  // path in the error.
  TIniFile ini("/nonexistent-folder/x.ini");
  EXPECT_EQ(ini.ReadInteger("A", "k", 7), 7);
  std::string error;
  EXPECT_FALSE(ini.UpdateFile(false, &error));
  EXPECT_NE(error.find("/nonexistent-folder/x.ini"), std::string::npos);
}

// Sections and keys are found by name however they were added or removed: after a
// section or a key leaves, the ones behind it are still read and written in place.
TEST(IniFile, LookupsHoldAfterErasingSectionsAndKeys) {
  TIniFile ini;
  // At load the repeated [b] merges into [B] and its x=9 is dropped as a duplicate of x=1, so
  // after DeleteKey no x remains; EraseSection matches "a" with [A] regardless of case.
  ini.SetText("[A]\nk=1\n[B]\nx=1\ny=2\nz=3\n[C]\nk=3\n[b]\nx=9\nw=4\n");
  ini.EraseSection("a");
  ini.DeleteKey("B", "X");
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_FALSE(ini.ValueExists("b", "x"));
  EXPECT_EQ(ini.ReadString("b", "Y", ""), "2");
  EXPECT_EQ(ini.ReadString("B", "w", ""), "4");  // the repeated [b] merged into [B]
  EXPECT_EQ(ini.ReadString("c", "K", ""), "3");
  ini.WriteString("C", "k", "33");
  ini.WriteString("b", "Z", "30");
  // Writing to the erased A creates a new section at the end, not at its former place.
  ini.WriteString("A", "k", "new");
  EXPECT_EQ(ini.Text(), "[B]\ny=2\nz=30\nw=4\n\n[C]\nk=33\n\n[A]\nk=new\n");
}
