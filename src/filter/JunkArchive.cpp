#include "filter/JunkArchive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "state/PopMain.h"
#include "model/JunkEntry.h"
#include "store/FilterPaths.h"
#include "base/FileLayer.h"
#include "base/LocalTimeText.h"
#include "mail/ConnectionError.h"
#include "mail/PluginProtocol.h"

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string JunkBaseName(const std::string& subject, const std::string& address, const std::string& dateText) {
  const std::string raw = subject + " - " + address + " (" + dateText + ")";
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    if (std::strchr("\\/?*:\"<>|", c) && c != '\0') continue;
    const unsigned char u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  return out;
}

std::string UniqueJunkFileName(const std::string& folder, const std::string& base) {
  for (long n = -1;; ++n) {
    const std::string suffix = (n < 0 ? std::string() : " " + std::to_string(n)) + ".txt";
    const std::string name = CutUtf8(base, kMaxJunkFileName - suffix.size()) + suffix;
    if (!Exists(folder + name)) return name;
  }
}

TJunkEntry CreateJunkEntry(TPopMain& main, int account, const TCurrentMessage& msg, const TMailItem& item) {
  const std::string base = JunkBaseName(msg.Subject, msg.Sender.Address, ShortDateText(msg.Date));
  TJunkEntry entry;
  entry.Sender = CutUtf8(msg.Sender.Address, 255);
  entry.Subject = CutUtf8(msg.Subject, 255);
  entry.Recipients = CutUtf8(item.To, 255);
  entry.FileName = UniqueJunkFileName(JunkFolder(main), base);
  entry.Date = msg.Date;
  entry.SizeKB = JunkSizeKB(item.Size);
  main.Account(account).JunkList.push_front(entry);
  return entry;
}

void EnsureJunkFolder(TPopMain& main) {
  const std::string folder = JunkFolder(main);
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
  const std::string path = JunkFolder(main) + entry.FileName;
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
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string ArchiveMessage(TPopMain& main, int account, int msgNum, const TJunkEntry& entry) {
  // Only a complete copy counts: the caller deletes the message on the server after it.
  TPluginProtocol* protocol = main.Account(account).ProtocolObj;
  if (!protocol) return "no protocol to fetch it";
  std::vector<std::string> lines;
  try {
    EnsureJunkFolder(main);
    TPluginText text(*protocol);
    const bool ok = protocol->RetrieveRaw(msgNum, text.Out());
    const std::string whole = text.Take();
    if (!ok) return "the server refused to send it";
    if (whole.empty()) return "the server sent an empty message";
    lines = SplitLines(whole);
    lines.push_back(".");
    WriteJunkFile(main, entry, lines);
  } catch (const EConnectionError& e) {
    if (!protocol->Connected()) throw;
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void RemoveJunkEntry(TPopMain& main, int account, const std::string& fileName) {
  main.Account(account).JunkList.remove_if([&](const TJunkEntry& e) { return e.FileName == fileName; });
}

bool SafeJunkName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
