#pragma once
// TAddressList: the allow list or the block list. Ordered text entries, each a plain
// address or a pattern with "*" and "?"; matching ignores the case of a to z only.
// Plain entries and "*@domain" entries are also kept in hash indexes so that a match
// against a list of 100,000 entries costs a few look-ups plus the few real patterns.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TextUtils.h"  // FoldAscii, CompareIgnoreCase

class TAddressList {
 public:
  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::string& Items(int index) const { return FEntries.at(index); }
  const std::vector<std::string>& Entries() const { return FEntries; }

  // True once SetSorted was called: the list stays sorted ignoring case and free of
  // entries that differ only in case.
  bool Sorted() const { return FSorted; }
  // Switches to the sorted, duplicate-free state for the rest of the run.
  void SetSorted();

  // Adds an entry as typed or loaded: appended (repeats kept); in the sorted state
  // inserted in place and dropped when present ignoring case. True when added.
  bool Add(const std::string& entry);
  // Adds many entries at once (same rules as Add, but linear-logarithmic in sorted state).
  void AddMany(const std::vector<std::string>& entries);
  // Replaces all entries (through the rules of Add).
  void Assign(const std::vector<std::string>& entries);
  void Clear();

  // An entry equal to text ignoring case, compared plainly (no wildcards).
  bool ContainsIgnoreCase(const std::string& text) const;
  // True when WildcardMatch(address, entry) holds for some entry.
  bool Match(const std::string& address) const;
  // The same answer found by trying every entry in order (kept for comparison).
  bool MatchLinear(const std::string& address) const;

  // Reads one entry per line (CR LF, LF or CR ends a line; blank lines are entries).
  // A missing file gives an empty list and false; an unreadable one throws.
  bool LoadFromFile(const std::string& path);
  // Writes every entry followed by CR LF, replacing the file; an empty list deletes
  // the file instead. Throws std::runtime_error when the file cannot be written.
  void SaveToFile(const std::string& path) const;

 private:
  void IndexEntry(const std::string& entry);
  void Rebuild();

  std::vector<std::string> FEntries;
  bool FSorted = false;
  std::unordered_set<std::string> FFolded;   // every entry, folded: plain look-ups
  std::unordered_set<std::string> FDomains;  // D of every "*@D" entry without wildcards in D
  std::vector<std::string> FPatterns;        // every other entry holding "*" or "?"
};
