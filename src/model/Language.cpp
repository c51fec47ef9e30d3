#include "model/Language.h"

#include <algorithm>
#include <filesystem>

#include "base/FileLayer.h"
#include "base/TextUtils.h"
#include "model/Settings.h"

namespace {

std::string WithoutAmpersands(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '&') r += c;
  return r;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

int ActiveLanguage() {
  const TLanguage& l = Language();
  return l.Settings ? l.Settings->ActiveLanguage : 0;
}
}  // namespace

namespace {
TLanguage* gInUse = nullptr;
}

void UseLanguage(TLanguage* language) { gInUse = language; }

TLanguage& Language() {
  static TLanguage english;
  return gInUse ? *gInUse : english;
}

void TLanguage::SetTable(std::vector<TLanguageEntry> entries) {
  LanguageTable = std::move(entries);
  FByEnglish.clear();
  FByTranslation.clear();
  for (size_t i = 0; i < LanguageTable.size(); ++i) {
    // emplace keeps the first entry of a text
    FByEnglish.emplace(FoldAscii(LanguageTable[i].English), i);
    FByTranslation.emplace(FoldAscii(WithoutAmpersands(LanguageTable[i].Translation)), i);
  }
  HasTable = true;
}

const TLanguageEntry* TLanguage::FindEnglish(const std::string& key) const {
  auto it = FByEnglish.find(FoldAscii(key));
  return it == FByEnglish.end() ? nullptr : &LanguageTable[it->second];
}

const TLanguageEntry* TLanguage::FindTranslation(const std::string& text) const {
  auto it = FByTranslation.find(FoldAscii(text));
  return it == FByTranslation.end() ? nullptr : &LanguageTable[it->second];
}

std::vector<TLanguageEntry> ParseLanguageFile(const std::string& text) {
  std::vector<TLanguageEntry> entries;
  for (const std::string& line : SplitTextFileLines(text)) {
    if (TrimBlanks(line, " \t").rfind('#', 0) == 0) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    entries.push_back(TLanguageEntry{line.substr(0, eq), line.substr(eq + 1)});
  }
  return entries;
}

std::string Translate(const std::string& text) {
  const TLanguage& l = Language();
  if (ActiveLanguage() == 0 || !l.HasTable || text.empty()) return text;
  std::string key = ReplaceAll(ReplaceAll(WithoutAmpersands(text), "\r\n", "~"), "\n", "~");
  const TLanguageEntry* e = l.FindEnglish(key);
  if (!e || e->Translation.empty()) return text;
  return ReplaceAll(e->Translation, "~", "\n");
}

std::string Untranslate(const std::string& text) {
  std::string t = WithoutAmpersands(text);
  const TLanguage& l = Language();
  if (t.empty() || !l.HasTable) return t;
  std::string key = ReplaceAll(ReplaceAll(t, "\r\n", "~"), "\n", "~");
  const TLanguageEntry* e = l.FindTranslation(key);
  return e ? ReplaceAll(e->English, "~", "\n") : t;
}

bool IsTemplateLanguage(const std::string& name) {
  return SameText(name, "blank") || SameText(name, "language");
}

bool LoadLanguageTable(const std::string& name) {
  TLanguage& l = Language();
  std::string text;
  // A name that would leave the language folder is not a language file.
  if (name.empty() || name.find('/') != std::string::npos || name == "..") return false;
  if (!ReadWholeFile(l.Folder + name + ".bwlang", text)) return false;
  l.SetTable(ParseLanguageFile(text));
  l.TableName = name;
  return true;
}

void LoadLanguageFile() {
  TLanguage& l = Language();
  int active = ActiveLanguage();
  if (active == 0 || !l.Settings) return;
  if (active < 0 || active >= static_cast<int>(l.Settings->Languages.size())) return;
  std::string name = Untranslate(l.Settings->Languages[active]);
  LoadLanguageTable(name);
  l.AppliedLanguage = active;
  l.AppliedName = name;
}

void ScanLanguages() {
  TLanguage& l = Language();
  if (!l.Settings) return;
  TSettings& s = *l.Settings;
  std::string remembered;
  if (s.ActiveLanguage > 0 && s.ActiveLanguage < static_cast<int>(s.Languages.size()))
    remembered = Untranslate(s.Languages[s.ActiveLanguage]);
  s.Languages = {"English"};
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(l.Folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() != ".bwlang" || !it->is_regular_file(ec)) continue;
    std::string name = p.stem().string();
    if (!IsTemplateLanguage(name)) names.push_back(name);
  }
  // The folder's own order is arbitrary on Linux; offer the languages sorted.
  std::sort(names.begin(), names.end());
  s.Languages.insert(s.Languages.end(), names.begin(), names.end());
  if (!remembered.empty())
    for (size_t i = 1; i < s.Languages.size(); ++i)
      if (s.Languages[i] == remembered) s.ActiveLanguage = static_cast<int>(i);
  if (s.ActiveLanguage < 0 || s.ActiveLanguage >= static_cast<int>(s.Languages.size())) s.ActiveLanguage = 0;
}
