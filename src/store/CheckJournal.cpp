/*
 * Keeps each account's check journal as a text file beside its junk file under Accounts/, one line
 * per record. Loading parses the lines and skips the malformed ones, saving rewrites the whole
 * file atomically or deletes it when there are no records, and appending adds one line without
 * rewriting. JournalLine is the only encoder, so LoadJournal must accept exactly its format.
 */
#include "store/CheckJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/FileLayer.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"

namespace {
constexpr char kHex[] = "0123456789abcdef";

// Accepts lower-case digits only, matching kHex; an upper-case digit makes the line broken.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::string JournalFileName(const TPopMain& main, const std::string& accountName) {
  return main.Paths.ProgramFolder + "Accounts/" + CleanFileName(accountName) + ".journal";
}

// One line a record: the unique id (hex, as ids may hold any byte but line ends),
// a tab, the file size, a tab, the junk record in hex.
std::vector<TJournalRecord> LoadJournal(const TPopMain& main, const std::string& accountName) {
  std::vector<TJournalRecord> records;
  std::string text;
  if (!ReadWholeFile(JournalFileName(main.Paths, accountName), text)) return records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // t2 is searched after t1 only when t1 was found; when t1 is missing, t2 is npos as well and
    // the line is skipped.
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 == std::string::npos ? t1 : t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    const std::string uidHex = line.substr(0, t1), hex = line.substr(t2 + 1);
    // Example: a uid of 3 bytes gives 6 hex digits. An odd count, or a junk record whose hex is
    // not exactly twice TJunkEntry::RecordSize, drops the line.
    if (uidHex.empty() || uidHex.size() % 2 || hex.size() != 2 * TJunkEntry::RecordSize) continue;
    TJournalRecord r;
    bool ok = true;
    for (size_t i = 0; i < uidHex.size() && ok; i += 2) {
      const int hi = HexValue(uidHex[i]), lo = HexValue(uidHex[i + 1]);
      ok = hi >= 0 && lo >= 0;
      r.Uid += static_cast<char>(hi * 16 + lo);
    }
    TJunkEntry::TRecord raw{};
    for (size_t i = 0; i < raw.size() && ok; ++i) {
      const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
      ok = hi >= 0 && lo >= 0;
      raw[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // A size field that is empty or not a number makes stoll throw; the line is then skipped
    // rather than failing the whole load.
    try {
      r.Bytes = std::stoll(line.substr(t1 + 1, t2 - t1 - 1));
    } catch (...) {
      ok = false;
    }
    if (!ok) continue;
    r.Entry = TJunkEntry::FromRecord(raw.data());
    records.push_back(std::move(r));
  }
  return records;
}

namespace {
std::string JournalLine(const TJournalRecord& r) {
  std::string text;
  for (unsigned char c : r.Uid) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  text += '\t' + std::to_string(r.Bytes) + '\t';
  const TJunkEntry::TRecord raw = r.Entry.ToRecord();
  for (uint8_t c : raw) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  text += '\n';
  return text;
}
}  // namespace

bool SaveJournal(const TPopMain& main, const std::string& accountName,
                 const std::vector<TJournalRecord>& records, std::string* error) {
  const std::string path = JournalFileName(main.Paths, accountName);
  if (records.empty()) {
    // A journal that is already gone counts as removed.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
      if (error) *error = "Cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  std::string text;
  for (const TJournalRecord& r : records) text += JournalLine(r);
  return WriteFileAtomic(path, text, true, error);
}

bool AppendJournal(const TPopMain& main, const std::string& accountName, const TJournalRecord& record) {
  const std::string path = JournalFileName(main.Paths, accountName);
  ::mkdir((main.Paths.ProgramFolder + "Accounts").c_str(), 0700);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string why;
  const bool ok = TFileLayer::Current().WriteAll(fd, JournalLine(record), why);
  // The record counts as written only when both the write and the close succeed.
  return ::close(fd) == 0 && ok;
}
