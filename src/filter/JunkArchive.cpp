/*
 * Keeps the junk archive of filtered messages: CreateJunkEntry reserves a file name and puts a
 * TJunkEntry at the front of the account's JunkList, and ArchiveMessage later fetches the message
 * and stores it through StoreJunkCopy or a TJunkCopyWriter. A name counts as free only when no
 * file of the junk folder and no entry of any account holds it, so a reserved name stays taken
 * before its file exists. The writer gathers pieces in memory and hands them to a temporary file
 * in chunks. Finish checks the size, appends the "." line, journals each candidate name, then
 * places the file. Failures come back as text and in the copy's Why; only a lost connection in
 * ArchiveMessage is thrown.
 */
#include "filter/JunkArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/FileLayer.h"
#include "base/LocalTimeText.h"
#include "mail/ConnectionError.h"
#include "mail/PluginProtocol.h"
#include "model/JunkEntry.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/CheckJournal.h"
#include "store/FilterPaths.h"

namespace {
// lstat, so a dangling symbolic link or any other entry of that name also counts as taken.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string JunkBaseName(const std::string& subject, const std::string& address,
                         const std::string& dateText) {
  const std::string raw = subject + " - " + address + " (" + dateText + ")";
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    // strchr also finds the string's terminating NUL, so '\0' is excluded here; it falls through
    // and becomes a blank like the other control bytes.
    if (std::strchr("\\/?*:\"<>|", c) && c != '\0') continue;
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  return out;
}

std::string JunkFileNameOf(const std::string& base, long i, size_t limit) {
  // i = 0 gives ".txt", i = 1 " 0.txt", i = 2 " 1.txt"; with limit 255 and i = 1 the six-byte
  // suffix leaves 249 bytes for the base.
  const std::string suffix = (i <= 0 ? std::string() : " " + std::to_string(i - 1)) + ".txt";
  return CutUtf8(base, limit - suffix.size()) + suffix;
}

size_t JunkNameLimit(const std::string& folder) {
  // pathconf returns -1 on failure or when there is no limit; that, and any value of 16 or less,
  // falls back to kMaxJunkFileName.
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 16 && static_cast<size_t>(max) < kMaxJunkFileName ? static_cast<size_t>(max)
                                                                 : kMaxJunkFileName;
}

std::string UniqueJunkFileName(const std::string& folder, const std::string& base,
                               const std::function<bool(const std::string&)>& taken) {
  const size_t limit = JunkNameLimit(folder);
  for (long i = 0;; ++i) {
    const std::string name = JunkFileNameOf(base, i, limit);
    if (!Exists(folder + name) && !(taken && taken(name))) return name;
  }
}

bool JunkNameHeld(const TPopMain& main, const std::string& name) {
  // Accounts are counted from 1 while Items takes a zero-based index; every account's list is
  // searched.
  for (int n = 1; n <= main.Accounts.Count(); ++n)
    for (const TJunkEntry& e : main.Accounts.Items(n - 1).JunkList)
      if (e.FileName == name) return true;
  return false;
}

std::string JunkBaseOf(const TCurrentMessage& msg) {
  return JunkBaseName(msg.Subject, msg.Sender.Address, ShortDateText(msg.Date));
}

TJunkEntry CreateJunkEntry(TPopMain& main, int account, const TCurrentMessage& msg, const TMailItem& item) {
  const std::string base = JunkBaseOf(msg);
  TJunkEntry entry;
  entry.Sender = CutUtf8(msg.Sender.Address, 255);
  entry.Subject = CutUtf8(msg.Subject, 255);
  entry.Recipients = CutUtf8(item.To, 255);
  entry.FileName = UniqueJunkFileName(JunkFolder(main.Paths), base,
                                      [&](const std::string& name) { return JunkNameHeld(main, name); });
  entry.Date = msg.Date;
  entry.SizeKB = JunkSizeKB(item.Size);
  // Putting the entry in the list is what reserves its name: JunkNameHeld reports it from here on,
  // so the next message with the same base gets the next name.
  main.Account(account).JunkList.push_front(entry);
  return entry;
}

void EnsureJunkFolder(TPopMain& main) {
  const std::string folder = JunkFolder(main.Paths);
  // Archived mail is private: the folder is readable by its owner only.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("Cannot create the junk folder " + folder + ": " + std::strerror(errno));
}

void WriteJunkFile(TPopMain& main, const TJunkEntry& entry, const std::vector<std::string>& lines) {
  EnsureJunkFolder(main);
  // The name never holds "/" and is never "." or "..", so it stays inside the folder.
  if (entry.FileName.empty() || entry.FileName.find('/') != std::string::npos || entry.FileName == "." ||
      entry.FileName == "..")
    throw std::runtime_error("Illegal junk file name");
  const std::string path = JunkFolder(main.Paths) + entry.FileName;
  std::string data;
  for (const auto& line : lines) {
    data += line;
    data += "\r\n";
  }
  // Archived mail is private: the file is created readable by its owner only, and it is
  // written whole or not at all.
  std::string error;
  if (!WriteFileAtomic(path, data, true, &error)) throw std::runtime_error(error);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break, a lone CR or LF as one each: "a\r\n\nb" gives "a", "", "b"; a
    // trailing break adds no empty line and empty text gives no lines.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

namespace {
// Pieces are gathered up to this size before a write.
constexpr size_t kJunkWriteChunk = 1024 * 1024;
}  // namespace

TJunkCopyWriter::TJunkCopyWriter(TPopMain& main) : FMain(main) {}

TJunkCopyWriter::~TJunkCopyWriter() = default;

bool TJunkCopyWriter::Flush() {
  // A failure is sticky: once FWhy is set, nothing more is written and every later Flush fails at
  // once.
  if (!FWhy.empty()) return false;
  try {
    // The file is opened on the first Flush even with nothing pending, so Finish has a file to
    // place for an empty message too.
    if (!FFile) {
      EnsureJunkFolder(FMain);
      FFile = std::make_unique<TNewFile>(JunkFolder(FMain.Paths));
      if (!FFile->Open(FWhy)) return false;
    }
    if (FPending.empty()) return true;
    if (!FFile->Write(FPending, FWhy)) return false;
    FPending.clear();
    return true;
  } catch (const std::exception& e) {
    FWhy = e.what();
    return false;
  }
}

void TJunkCopyWriter::Write(std::string_view piece) {
  if (piece.empty()) return;
  FBytes += static_cast<int64_t>(piece.size());
  // FBytes and FLast are kept even after a failure, so Finish reports the true size.
  FLast = piece.back();
  if (!FWhy.empty()) return;
  try {
    FPending.append(piece);
  } catch (const std::exception& e) {
    FWhy = e.what();
    return;
  }
  if (FPending.size() >= kJunkWriteChunk) Flush();
}

std::string TJunkCopyWriter::Finish(int account, TArchiveCopy& copy) {
  auto failed = [&](const std::string& why) {
    if (FFile) FFile->Discard();
    copy.State = TArchiveCopy::TState::Failed;
    copy.Why = why;
    return why;
  };
  // With ListedSize 1000 the check below accepts 1000 to 1002 bytes; a negative ListedSize means
  // no listed size, and then only an empty copy is refused.
  try {
    // The server lists a message's exact size; its answer may add the line end of a
    // last line that lacks one. Anything shorter ended early, anything longer is not
    // this message alone.
    if (copy.ListedSize >= 0 ? (FBytes < copy.ListedSize || FBytes > copy.ListedSize + 2) : FBytes == 0)
      return failed("the copy has " + std::to_string(FBytes) + " bytes where the server listed " +
                    std::to_string(copy.ListedSize));
    if (FBytes > 0 && FLast != '\n') FPending += "\r\n";
    FPending += ".\r\n";
    // The size on disk: 1000 bytes ending in 'x' become 1000 + 2 + 3 = 1005, 1000 ending in LF
    // become 1003, an empty copy 3.
    const int64_t size = FBytes + (FBytes > 0 && FLast != '\n' ? 2 : 0) + 3;
    if (!Flush()) return failed(FWhy);
    const std::string folder = JunkFolder(FMain.Paths);
    const std::string reserved = copy.FileName;
    const size_t limit = JunkNameLimit(folder);
    TAccountItem& acc = FMain.Account(account);
    const TJunkEntry* entry = nullptr;
    // Should two entries share the reserved name, the last one is kept; with none, no journal
    // record is written.
    for (const TJunkEntry& e : acc.JunkList)
      if (e.FileName == reserved) entry = &e;
    // Each name is put in the journal before the file takes it: should the program be
    // killed before the junk list is saved, the next check finds the copy there and
    // lists it instead of leaving a file without an entry.
    auto journaled = [&](const std::string& candidate) {
      if (entry) {
        TJunkEntry named = *entry;
        named.FileName = candidate;
        AppendJournal(FMain.Paths, acc.Name, {copy.Uid, size, named});
      }
      return candidate;
    };
    // The reserved name first; should a file have taken it meanwhile, the next name
    // of the base that neither a file nor another entry holds.
    long next = 0;
    std::string error;
    const std::string name = FFile->Place(
        [&](int attempt) -> std::string {
          if (attempt == 0 && SafeJunkName(reserved)) return journaled(reserved);
          for (;; ++next) {
            const std::string candidate = JunkFileNameOf(copy.Base, next, limit);
            if (candidate != reserved && !JunkNameHeld(FMain, candidate)) {
              // next moves past the name just handed out, so a further attempt continues with the
              // following name instead of offering it again.
              ++next;
              return journaled(candidate);
            }
          }
        },
        error);
    if (name.empty()) return failed(error);
    if (name != reserved) {
      // Every entry of this account that held the reserved name now names the placed file.
      for (TJunkEntry& e : acc.JunkList)
        if (e.FileName == reserved) e.FileName = name;
      copy.FileName = name;
    }
    copy.Bytes = size;
    copy.State = TArchiveCopy::TState::Written;
    copy.Why.clear();
    return {};
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

std::string StoreJunkCopy(TPopMain& main, int account, TArchiveCopy& copy, const std::string& text) {
  TJunkCopyWriter writer(main);
  writer.Write(text);
  return writer.Finish(account, copy);
}

std::string ArchiveMessage(TPopMain& main, int account, int msgNum, TArchiveCopy& copy) {
  TPluginProtocol* protocol = main.Account(account).ProtocolObj;
  auto failed = [&](const std::string& why) {
    copy.State = TArchiveCopy::TState::Failed;
    copy.Why = why;
    return why;
  };
  if (!protocol) return failed("no protocol to fetch it");
  std::string whole;
  try {
    EnsureJunkFolder(main);
    TPluginText text(*protocol);
    const bool ok = protocol->RetrieveRaw(msgNum, text.Out());
    whole = text.Take();
    // The received text is taken before ok is checked, so it is collected either way.
    if (!ok) return failed("the server refused to send it");
  } catch (const EConnectionError& e) {
    // The copy is marked Failed before the error passes on, so its Why holds the reason even when
    // the exception ends the check.
    failed(e.what());
    if (!protocol->Connected()) throw;
    return copy.Why;
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  // An empty answer with a listed size goes on to StoreJunkCopy, whose size check decides.
  if (whole.empty() && copy.ListedSize < 0) return failed("the server sent an empty message");
  return StoreJunkCopy(main, account, copy, whole);
}

void RemoveJunkEntry(TPopMain& main, int account, const std::string& fileName) {
  main.Account(account).JunkList.remove_if([&](const TJunkEntry& e) { return e.FileName == fileName; });
}

bool SafeJunkName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
