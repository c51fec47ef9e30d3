/*
 * Tests the translation table read from .bwlang files: lookup of English texts that ignores
 * accelerators and case, reverse lookup, scanning the language folder while keeping the active
 * choice, and a check that the shipped German file covers the template. TLanguageFixture installs
 * its own TLanguage through UseLanguage and removes it when destroyed, so Translate and
 * Untranslate in each test see only the fixture's table. kGerman mixes comments, line-break
 * markers, duplicate keys, empty values and malformed lines to drive the parser's edge cases.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestPaths.h"
#include "base/FileLayer.h"
#include "model/Language.h"
#include "model/Settings.h"

using testsupport::WriteFile;

namespace {
// A language in use, bound to a settings record and a scratch folder.
struct TLanguageFixture {
  testsupport::TempDir Dir;
  TSettings Settings;
  TLanguage Lang;
  // Settings and Folder are set before UseLanguage so that scanning and loading can use them.
  TLanguageFixture() {
    Lang.Settings = &Settings;
    Lang.Folder = Dir.Path();
    UseLanguage(&Lang);
  }
  ~TLanguageFixture() { UseLanguage(nullptr); }
  // Writes the file, rescans so the name gets an index, selects that index and loads it. If the
  // name is not listed, ActiveLanguage is left unchanged.
  void Use(const std::string& name, const std::string& text) {
    WriteFile(Dir.File(name + ".bwlang"), text);
    ScanLanguages();
    for (size_t i = 0; i < Settings.Languages.size(); ++i)
      if (Settings.Languages[i] == name) Settings.ActiveLanguage = static_cast<int>(i);
    LoadLanguageFile();
  }
};

// Lines starting with '#', even after spaces, are comments, and a line without '=' is skipped. In
// a text, '~' stands for a line break, and the first of the keys that differ only in case (SAVE,
// then Save) is the one used.
const char kGerman[] =
    "\xEF\xBB\xBF# comment line\r\n"
    "   # indented comment=not an entry\r\n"
    "Preview=Vorschau\r\n"
    "Help=&Hilfe\r\n"
    "&Delete=L\xC3\xB6schen\r\n"
    "Check all accounts~now=Alle Konten~jetzt pr\xC3\xBC"
    "fen\r\n"
    "no equals sign here\r\n"
    "SAVE=Speichern\r\n"
    "Save=Sichern\r\n"
    "Empty=\r\n"
    "Deutsch=Deutsch (de)\r\n";
}  // namespace

TEST(Language, EnglishReturnsTextsUnchanged) {
  TLanguageFixture f;
  f.Use("Deutsch", kGerman);
  // Index 0 is English, so Translate returns texts unchanged even though the German table is
  // loaded.
  f.Settings.ActiveLanguage = 0;
  EXPECT_EQ(Translate("&Preview"), "&Preview");
  EXPECT_EQ(Translate(""), "");
}

// "&Preview" and "preview" both find "Preview", but the key "&Delete" itself holds an '&' and is
// never matched. Both \n and \r\n match '~', and the result uses \n. An empty translation or an
// unknown key returns the input.
TEST(Language, TranslateLooksUpWithoutAccelerators) {
  TLanguageFixture f;
  f.Use("Deutsch", kGerman);
  struct {
    const char* english;
    const char* expected;
  } cases[] = {
      {"&Preview", "Vorschau"},
      {"preview", "Vorschau"},
      {"&Help", "&Hilfe"},
      {"Delete", "Delete"},  // the entry "&Delete" is never found
      {"Check all accounts\nnow",
       "Alle Konten\njetzt pr\xC3\xBC"
       "fen"},
      {"Check all accounts\r\nnow",
       "Alle Konten\njetzt pr\xC3\xBC"
       "fen"},
      {"Save", "Speichern"},  // the first entry in the file wins
      {"Empty", "Empty"},     // an empty translation keeps the English text
      {"Unknown", "Unknown"},
      {"# comment line", "# comment line"},
  };
  for (auto& c : cases) EXPECT_EQ(Translate(c.english), c.expected) << c.english;
}

// The lookup ignores '&' and case here too; an unknown text comes back only with its '&' removed.
TEST(Language, UntranslateFindsTheEnglishText) {
  TLanguageFixture f;
  f.Use("Deutsch", kGerman);
  EXPECT_EQ(Untranslate("&Hilfe"), "Help");
  EXPECT_EQ(Untranslate("hilfe"), "Help");
  EXPECT_EQ(Untranslate("Alle Konten\njetzt pr\xC3\xBC"
                        "fen"),
            "Check all accounts\nnow");
  EXPECT_EQ(Untranslate("&Nothing here"), "Nothing here");
}

// English comes first, then the .bwlang names in sorted order, leaving out the Blank and language
// templates and any other file. ActiveLanguage follows its name, so Italiano moves from 1 to 2,
// and it falls back to 0 once that file is gone.
TEST(Language, ScanSkipsTemplatesAndKeepsTheActiveLanguage) {
  TLanguageFixture f;
  for (const char* name : {"Deutsch", "Blank", "language", "Italiano"})
    WriteFile(f.Dir.File(std::string(name) + ".bwlang"), "");
  WriteFile(f.Dir.File("notes.txt"), "");
  f.Settings.Languages = {"English", "Italiano"};
  f.Settings.ActiveLanguage = 1;
  ScanLanguages();
  EXPECT_EQ(f.Settings.Languages, (std::vector<std::string>{"English", "Deutsch", "Italiano"}));
  EXPECT_EQ(f.Settings.ActiveLanguage, 2);
  std::filesystem::remove(f.Dir.File("Italiano.bwlang"));
  ScanLanguages();
  EXPECT_EQ(f.Settings.ActiveLanguage, 0);
}

// A selected language without a file leaves the German table in use, while AppliedLanguage still
// records the new index.
TEST(Language, MissingFileKeepsThePreviousTable) {
  TLanguageFixture f;
  f.Use("Deutsch", kGerman);
  f.Settings.Languages.push_back("Gone");
  f.Settings.ActiveLanguage = static_cast<int>(f.Settings.Languages.size()) - 1;
  LoadLanguageFile();
  EXPECT_EQ(Language().AppliedLanguage, f.Settings.ActiveLanguage);
  EXPECT_EQ(Translate("Preview"), "Vorschau");
}
// Every English text of blank.bwlang must have a non-empty translation in Deutsch.bwlang; the
// texts that do not are collected in missing.
TEST(Language, ShippedGermanFileCoversTheTemplate) {
  std::string folder = testsupport::SourceDir() + "/languages/";
  std::string blank, german;
  ASSERT_TRUE(ReadWholeFile(folder + "blank.bwlang", blank));
  ASSERT_TRUE(ReadWholeFile(folder + "Deutsch.bwlang", german));
  TLanguage table;
  table.SetTable(ParseLanguageFile(german));
  std::vector<std::string> missing;
  for (const TLanguageEntry& e : ParseLanguageFile(blank)) {
    const TLanguageEntry* t = table.FindEnglish(e.English);
    if (!t || t->Translation.empty()) missing.push_back(e.English);
  }
  // The streamed message, missing.front() included, is built only when the expectation fails, and
  // then missing is never empty.
  EXPECT_TRUE(missing.empty()) << missing.size() << " texts without translation, first: " << missing.front();
}
