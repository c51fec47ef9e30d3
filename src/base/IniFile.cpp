/*
 * Holds an INI file in memory as an ordered list of sections, each an ordered list of lines, so
 * writing it back keeps comments, order and spelling. Each section and key is also reached through
 * a map from its ASCII-folded name to its position, which makes look-ups case-insensitive; every
 * erase must rebuild these maps because positions shift. The constructor loads the file, the Read
 * methods parse values on demand and fall back to a default, the Write methods change or append
 * lines, and UpdateFile writes the whole text back atomically.
 */
#include "base/IniFile.h"

#include <cstdio>
#include <limits>
#include <unordered_map>

#include "base/FileLayer.h"

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Lines, names and keys are trimmed of blanks and tabs only.
constexpr std::string_view kIniBlanks = " \t";
constexpr const char* kBom = "\xEF\xBB\xBF";  // UTF-8 byte-order mark

// Control characters (other than tab) in a name, a section line or a comment are not
// text: a binary or damaged file. A value may hold them: WriteString keeps them, so a
// saved text reads back as it was written.
bool IsGarbage(std::string_view text) {
  // For example, a name holding a NUL or an escape byte makes SetText skip the whole line.
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t') return true;
  return false;
}

// Line breaks become blanks, so a written value stays on its own line of the file.
std::string OneLine(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == '\r' || c == '\n') c = ' ';
  return r;
}
}  // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) { Load(); }

bool TIniFile::Load() {
  std::string text;
  bool ok = ReadWholeFile(FFileName, text);
  SetText(text);
  return ok;
}

void TIniFile::SetText(const std::string& text) {
  FSections.clear();
  FSectionIndex.clear();
  // FSections grows below: the current section is held by its place, not by a pointer.
  size_t current = std::string::npos;
  for (std::string line : SplitTextFileLines(text)) {
    // A file written on Windows may hold Windows-1252 text: it is read as such and kept
    // (and so written back) as UTF-8.
    line = Utf8OrWindows1252(line);
    const size_t eq = line.find('=');
    // Only the part before the first '=' is checked, so a value may hold control characters; a
    // line without '=' is checked as a whole.
    if (IsGarbage(std::string_view(line).substr(0, eq))) continue;
    // Byte-order marks inside the file (files joined together) count as blanks, like the
    // one at its start: the line is read from its first other character, so a file
    // written from what was read reads back the same.
    bool hadBom = false;
    for (;;) {
      const size_t lead = line.find_first_not_of(kIniBlanks);
      // Compares against the three-byte mark: "  <BOM>key=1" becomes "key=1" and sets hadBom.
      if (lead == std::string::npos || line.compare(lead, 3, kBom) != 0) break;
      line.erase(0, lead + 3);
      hadBom = true;
    }
    std::string t = TrimBlanks(line, kIniBlanks);
    if (t.empty()) continue;
    if (t.front() == '[' && t.back() == ']') {
      // A repeated header such as [Mail] after [mail] continues the earlier section, because
      // FindOrAdd matches names case-insensitively.
      current = static_cast<size_t>(&FindOrAdd(TrimBlanks(t.substr(1, t.size() - 2), kIniBlanks)) -
                                    FSections.data());
      continue;
    }
    // Lines before any header go into one headless section, which is written back without a header
    // and is never indexed by name.
    if (current == std::string::npos) {
      FSections.push_back(TSection{"", true, {}, {}});
      current = FSections.size() - 1;
    }
    TSection& s = FSections[current];
    if (t.front() == ';' || t.front() == '#') {
      // A comment keeps its own indentation unless a byte-order mark was stripped from it, in
      // which case it is trimmed.
      s.Lines.push_back(TLine{"", hadBom ? TrimBlanks(line, kIniBlanks) : line});
      continue;
    }
    const size_t split = line.find('=');
    // Lines with neither '=' nor a comment sign are dropped and are missing when the file is
    // written back.
    if (split == std::string::npos) continue;
    std::string key = TrimBlanks(line.substr(0, split), kIniBlanks);
    if (key.empty()) continue;
    // A repeated key keeps its first value.
    if (s.KeyIndex.emplace(FoldAscii(key), s.Lines.size()).second)
      s.Lines.push_back(TLine{key, line.substr(split + 1)});
  }
}

void TIniFile::TSection::IndexKeys() {
  KeyIndex.clear();
  for (size_t i = 0; i < Lines.size(); ++i)
    if (!Lines[i].Key.empty()) KeyIndex.emplace(FoldAscii(Lines[i].Key), i);
}

void TIniFile::IndexSections() {
  FSectionIndex.clear();
  for (size_t i = 0; i < FSections.size(); ++i)
    if (!FSections[i].Headless) FSectionIndex.emplace(FoldAscii(FSections[i].Name), i);
}

std::string TIniFile::Text() const {
  std::string out;
  for (const TSection& s : FSections) {
    // Sections after the first are separated by a blank line.
    if (!out.empty()) out += "\n";
    if (!s.Headless) out += "[" + s.Name + "]\n";
    for (const TLine& l : s.Lines) out += l.Key.empty() ? l.Value + "\n" : l.Key + "=" + l.Value + "\n";
  }
  return out;
}

bool TIniFile::UpdateFile(bool ownerOnly, std::string* error) const {
  return WriteFileAtomic(FFileName, Text(), ownerOnly, error);
}

const TIniFile::TSection* TIniFile::Find(const std::string& section) const {
  auto found = FSectionIndex.find(FoldAscii(section));
  return found == FSectionIndex.end() ? nullptr : &FSections[found->second];
}

TIniFile::TSection& TIniFile::FindOrAdd(const std::string& section) {
  auto [it, added] = FSectionIndex.emplace(FoldAscii(section), FSections.size());
  if (added) FSections.push_back(TSection{section, false, {}, {}});
  return FSections[it->second];
}

const TIniFile::TLine* TIniFile::FindKey(const std::string& section, const std::string& key) const {
  const TSection* s = Find(section);
  if (!s) return nullptr;
  auto found = s->KeyIndex.find(FoldAscii(key));
  return found == s->KeyIndex.end() ? nullptr : &s->Lines[found->second];
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const TLine* l = FindKey(section, key);
  return l ? l->Value : def;
}

bool TIniFile::ParseInteger(const std::string& text, int32_t& value) {
  std::string t = TrimBlanks(text, kIniBlanks);
  bool negative = false;
  size_t i = 0;
  // The sign comes before any hex marker, so "-0x1F" is accepted and "0x-1F" is not.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    char c = Lower(t[i]);
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v * base + d;
    // Digits are accumulated in 64 bits and stopped past 0xFFFFFFFF, so the multiplication cannot
    // overflow.
    if (v > 0xFFFFFFFFLL) return false;
  }
  // For example, "$FFFFFFFF" gives -1 and "0x80000000" gives INT32_MIN, while a negative hex such
  // as "-$10" falls through to the range check and gives -16.
  if (base == 16 && !negative) {
    // Hexadecimal spells the 32 bits, as colours and key combinations are written.
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  if (negative) v = -v;
  // Decimal text must fit a signed 32-bit value: "3000000000" is rejected, and ReadInteger then
  // returns the caller's default.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
  const TLine* l = FindKey(section, key);
  int32_t v;
  return l && ParseInteger(l->Value, v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  // Any integer other than 0 is true, and text that is not an integer yields def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ParseTime(const std::string& text, int32_t& seconds) {
  std::string t = TrimBlanks(text, kIniBlanks);
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (count < 3) {
    size_t start = i;
    int v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - start < 2) v = v * 10 + (t[i++] - '0');
    if (i == start) return false;
    parts[count++] = v;
    if (i == t.size()) break;
    if (t[i] != ':') return false;
    ++i;
  }
  // Hours and minutes are required and seconds are optional; a lone "12" or trailing text fails.
  if (i != t.size() || count < 2) return false;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

std::string TIniFile::FormatTime(int32_t seconds) {
  // Out-of-range input is written as midnight, and 3725 gives "01:02:05".
  if (seconds < 0 || seconds >= 86400) seconds = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

int32_t TIniFile::ReadTime(const std::string& section, const std::string& key, int32_t def) const {
  const TLine* l = FindKey(section, key);
  int32_t v;
  return l && ParseTime(l->Value, v) ? v : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Creates the section if needed; an existing key keeps its original spelling and place, and only
  // its value changes.
  TSection& s = FindOrAdd(section);
  auto found = s.KeyIndex.find(FoldAscii(key));
  if (found != s.KeyIndex.end()) {
    s.Lines[found->second].Value = OneLine(value);
    return;
  }
  // The stored key is trimmed and flattened to one line, in the same way a loaded key is trimmed.
  const std::string newKey = OneLine(TrimBlanks(key, kIniBlanks));
  s.KeyIndex.emplace(FoldAscii(newKey), s.Lines.size());
  s.Lines.push_back(TLine{newKey, OneLine(value)});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteTime(const std::string& section, const std::string& key, int32_t seconds) {
  WriteString(section, key, FormatTime(seconds));
}

bool TIniFile::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(section, key) != nullptr;
}

void TIniFile::EraseSection(const std::string& section) {
  auto found = FSectionIndex.find(FoldAscii(section));
  if (found == FSectionIndex.end()) return;
  // Only the named section goes; the headless section is never found here, because it is not
  // indexed.
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(found->second));
  IndexSections();  // the sections after it moved up
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  auto found = FSectionIndex.find(FoldAscii(section));
  if (found == FSectionIndex.end()) return;
  TSection& s = FSections[found->second];
  auto line = s.KeyIndex.find(FoldAscii(key));
  if (line == s.KeyIndex.end()) return;
  // The section's comment lines are left in place.
  s.Lines.erase(s.Lines.begin() + static_cast<std::ptrdiff_t>(line->second));
  s.IndexKeys();  // the lines after it moved up
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> r;
  // The headless section has no name and is left out of the list.
  for (const TSection& s : FSections)
    if (!s.Headless) r.push_back(s.Name);
  return r;
}

std::vector<std::string> TIniFile::Keys(const std::string& section) const {
  std::vector<std::string> r;
  if (const TSection* s = Find(section))
    for (const TLine& l : s->Lines)
      if (!l.Key.empty()) r.push_back(l.Key);
  return r;
}
