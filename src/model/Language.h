#pragma once
// The program's texts in the user's language. Every visible text passes through
// Translate at the moment it is shown. Translations come from the language files
// "languages/<name>.bwlang" beside the executable: lines "English=Translation",
// "#" comments, "~" for a line break, the first entry of a text (ignoring case) wins.
#include <string>
#include <unordered_map>
#include <vector>

struct TSettings;

// One entry of a language file.
struct TLanguageEntry {
  std::string English;
  std::string Translation;
};

// The applied language: its entries and where the files are. The application state
// owns it (TPopMain::Lang) and makes it the one Translate reads; the language list and
// the active language are the [Languages] fields of TSettings.
class TLanguage {
 public:
  TSettings* Settings = nullptr;  // Languages and ActiveLanguage; none = English
  std::string Folder;             // the language folder, ends with '/'
  int AppliedLanguage = 0;        // language the main window shows; -1 forces a re-application
  bool HasTable = false;          // a language file has been loaded
  std::string TableName;          // the language file the table holds (English name)
  std::string AppliedName;        // the language file the main window shows; empty = English
  std::vector<TLanguageEntry> LanguageTable;

  // Replaces the table with the entries of a language file's text.
  void SetTable(std::vector<TLanguageEntry> entries);
  // First entry whose English text (translation without "&") equals key ignoring case.
  const TLanguageEntry* FindEnglish(const std::string& key) const;
  const TLanguageEntry* FindTranslation(const std::string& text) const;

 private:
  std::unordered_map<std::string, size_t> FByEnglish;
  std::unordered_map<std::string, size_t> FByTranslation;
};

// Makes language the one Translate and the functions below use (nullptr: none, English).
void UseLanguage(TLanguage* language);
// The language in use; without one, an empty English one.
TLanguage& Language();

// Entries of a language file's text: comments and lines without "=" dropped, a
// byte-order mark skipped, any line end accepted.
std::vector<TLanguageEntry> ParseLanguageFile(const std::string& text);

// The text in the active language; the text itself when English is active or there is
// no entry. "&" marks and line breaks of text do not hinder the lookup.
std::string Translate(const std::string& text);
// The English text whose translation is text (without "&" marks); text without its
// "&" marks when none is found.
std::string Untranslate(const std::string& text);
// Loads the active language's file into the table (a missing file keeps the table);
// sets AppliedLanguage to the active language.
void LoadLanguageFile();
// Loads the table from the language file name (English name, no extension); false
// when there is no such file (the table then keeps what it held).
bool LoadLanguageTable(const std::string& name);
// Rebuilds the language list from the language folder, keeping the active language
// when its file is still there.
void ScanLanguages();
// Lower-case name of a language file that is a template, never offered ("blank", "language").
bool IsTemplateLanguage(const std::string& name);
