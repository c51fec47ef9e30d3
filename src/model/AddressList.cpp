/*
 * Keeps an ordered list of address entries and answers whether an address matches one of them,
 * ignoring the case of a to z. IndexEntry files each entry into lookups. FFolded takes every
 * entry, FDomains the "*@domain" ones, and FPatterns the other wildcard entries. Every change to
 * FEntries either indexes the new entries or calls Rebuild, so the indexes always mirror FEntries.
 */
#include "model/AddressList.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/FileLayer.h"
#include "base/TextUtils.h"

namespace {
bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool LessIgnoreCase(const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) < 0; }
}  // namespace

// Every entry goes into FFolded, wildcards included. Example: "*@B.org" adds "b.org" to FDomains,
// while "a*@x.org" and "*@*.org" go to FPatterns.
void TAddressList::IndexEntry(const std::string& entry) {
  FFolded.insert(FoldAscii(entry));
  if (!HasWildcard(entry)) return;
  // "*@domain": matches exactly the addresses whose text after some "@" equals domain.
  if (entry.size() >= 2 && entry[0] == '*' && entry[1] == '@' && !HasWildcard(entry.substr(2)))
    FDomains.insert(FoldAscii(entry.substr(2)));
  else
    FPatterns.push_back(entry);
}

void TAddressList::Rebuild() {
  FFolded.clear();
  FDomains.clear();
  FPatterns.clear();
  for (const auto& e : FEntries) IndexEntry(e);
}

void TAddressList::SetSorted() {
  if (FSorted) return;
  FSorted = true;
  std::vector<std::string> old;
  // The swap empties FEntries, so the sorted AddMany re-adds the old entries, sorting them and
  // dropping case duplicates.
  old.swap(FEntries);
  AddMany(old);
}

bool TAddressList::Add(const std::string& entry) {
  if (FSorted) {
    auto pos = std::lower_bound(FEntries.begin(), FEntries.end(), entry, LessIgnoreCase);
    // lower_bound stops at the first entry not below the new one, so an equal entry can only sit
    // exactly there.
    if (pos != FEntries.end() && CompareIgnoreCase(*pos, entry) == 0) return false;
    FEntries.insert(pos, entry);
  } else {
    FEntries.push_back(entry);
  }
  IndexEntry(entry);
  return true;
}

void TAddressList::AddMany(const std::vector<std::string>& entries) {
  if (!FSorted) {
    FEntries.insert(FEntries.end(), entries.begin(), entries.end());
    for (const auto& e : entries) IndexEntry(e);
    return;
  }
  // Existing entries first, so that of several spellings the one already present stays.
  std::vector<std::string> merged(FEntries);
  merged.insert(merged.end(), entries.begin(), entries.end());
  std::stable_sort(merged.begin(), merged.end(), LessIgnoreCase);
  merged.erase(
      std::unique(merged.begin(), merged.end(),
                  [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) == 0; }),
      merged.end());
  FEntries.swap(merged);
  // Merging may drop entries, so the indexes are rebuilt rather than added to.
  Rebuild();
}

void TAddressList::Assign(const std::vector<std::string>& entries) {
  FEntries.clear();
  Rebuild();
  AddMany(entries);
}

void TAddressList::Clear() {
  FEntries.clear();
  Rebuild();
}

bool TAddressList::ContainsIgnoreCase(const std::string& text) const {
  return FFolded.count(FoldAscii(text)) > 0;
}

bool TAddressList::Match(const std::string& address) const {
  const std::string folded = FoldAscii(address);
  // An address equal to an entry ignoring case always matches that entry, whatever
  // wildcards it holds: "*" and "?" can each stand for themselves.
  if (FFolded.count(folded)) return true;
  if (!FDomains.empty()) {
    for (size_t at = folded.find('@'); at != std::string::npos; at = folded.find('@', at + 1))
      if (FDomains.count(folded.substr(at + 1))) return true;
  }
  for (const auto& pattern : FPatterns)
    if (WildcardMatch(address, pattern)) return true;
  return false;
}

bool TAddressList::MatchLinear(const std::string& address) const {
  for (const auto& entry : FEntries)
    if (WildcardMatch(address, entry)) return true;
  return false;
}

bool TAddressList::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    struct stat st;
    // Only a file that does not exist counts as an empty list; any other open failure throws.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
      Clear();
      return false;
    }
    throw std::runtime_error("Cannot read " + path);
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Cannot read " + path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find_first_of("\r\n", start);
    // Lines in Windows-1252 (lists kept on Windows) are read as such, held as UTF-8.
    if (end == std::string::npos) {
      lines.push_back(Utf8OrWindows1252(data.substr(start)));
      break;
    }
    lines.push_back(Utf8OrWindows1252(data.substr(start, end - start)));
    // CR LF is one line end, and a lone CR or LF is one each, so "a\r\r\nb" gives "a", "", "b". A
    // final line end adds no empty entry, because the loop stops at the end of data.
    start = end + ((data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ? 2 : 1);
  }
  Assign(lines);
  return true;
}

void TAddressList::SaveToFile(const std::string& path) const {
  if (FEntries.empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throw std::runtime_error("Cannot delete " + path + ": " + std::strerror(errno));
    return;
  }
  // Replaced atomically, so a full disk never leaves a half-written list behind, and
  // readable by the owner only: the list tells whom the user corresponds with.
  std::string text;
  for (const auto& e : FEntries) text += e + "\r\n";
  std::string error;
  if (!WriteFileAtomic(path, text, true, &error)) throw std::runtime_error(error);
}
