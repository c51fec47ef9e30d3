#pragma once
// TIniFile: an INI file held in memory. Section and key names compare without regard to
// case; sections and keys keep their order, and sections nobody reads are written back
// unchanged. Values that are missing or unreadable give the caller's default.
// Booleans are written "1"/"0" and read as any non-zero integer; integers are written in
// decimal and read in decimal or hexadecimal ("$" or "0x"); times of day are written as
// HH:MM:SS (24-hour) and read as H:MM or H:MM:SS.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TextUtils.h"  // SameText, used by the readers of INI sections

class TIniFile {
 public:
  TIniFile() = default;
  // Loads fileName (see Load); UpdateFile writes back to it.
  explicit TIniFile(std::string fileName);

  // Reads the file; a missing or unreadable file gives an empty one (returns false).
  bool Load();
  // Replaces the contents with the parsed text. Lines that are neither a section, a
  // "key=value" pair nor a comment (";" or "#") are dropped; a repeated section is merged
  // into its first occurrence and a repeated key keeps its first value.
  void SetText(const std::string& text);
  // The file's text as it would be written.
  std::string Text() const;
  // Writes the file atomically; false with the reason in error (the old file stays).
  // ownerOnly: the file is made readable by its owner only (it holds passwords).
  bool UpdateFile(bool ownerOnly, std::string* error = nullptr) const;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& fileName) { FFileName = fileName; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Seconds after midnight.
  int32_t ReadTime(const std::string& section, const std::string& key, int32_t def) const;

  // Line breaks in value are written as blanks so a value can never start a new line.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteTime(const std::string& section, const std::string& key, int32_t secondsAfterMidnight);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  // Parsers shared with other readers; false when text is not a valid value.
  static bool ParseInteger(const std::string& text, int32_t& value);
  static bool ParseTime(const std::string& text, int32_t& secondsAfterMidnight);
  static std::string FormatTime(int32_t secondsAfterMidnight);

 private:
  struct TLine {
    std::string Key;    // empty for a comment line
    std::string Value;  // the value, or the whole comment line
  };
  struct TSection {
    std::string Name;
    bool Headless = false;  // lines before the first section
    std::vector<TLine> Lines;
    // FoldAscii(key) -> its line in Lines, so a key is found without a walk through
    // the section (a file of thousands of keys loads and saves in linear time).
    std::unordered_map<std::string, size_t> KeyIndex;
    void IndexKeys();
  };
  const TSection* Find(const std::string& section) const;
  TSection& FindOrAdd(const std::string& section);
  const TLine* FindKey(const std::string& section, const std::string& key) const;
  void IndexSections();

  std::string FFileName;
  std::vector<TSection> FSections;
  // FoldAscii(name) -> the section's place in FSections (headless lines excluded).
  std::unordered_map<std::string, size_t> FSectionIndex;
};
