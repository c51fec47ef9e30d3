#include "mail/UidListing.h"

#include "mail/PluginProtocol.h"
#include "mail/Pop3Client.h"

const std::string* TUidListing::UidOf(int32_t number) const {
  auto it = FByNumber.find(number);
  return it == FByNumber.end() ? nullptr : &Entries[it->second].Uid;
}

std::string TUidListing::Text() const {
  std::string text;
  for (const TEntry& e : Entries) text += std::to_string(e.Number) + " " + e.Uid + "\r\n";
  return text;
}

TUidListing ParseUidListing(const std::string& lines) {
  TUidListing listing;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    size_t stop = end;
    if (stop > start && lines[stop - 1] == '\r') --stop;
    const std::string line = lines.substr(start, stop - start);
    start = end + 1;
    const size_t blank = line.find(' ');
    int32_t number = 0;
    if (blank == std::string::npos || !ParsePop3Number(line.substr(0, blank), number) || number <= 0)
      continue;
    std::string uid = line.substr(blank + 1);
    if (uid.empty() || listing.FByNumber.count(number)) continue;
    listing.FByNumber.emplace(number, listing.Entries.size());
    listing.Entries.push_back({number, std::move(uid)});
  }
  return listing;
}

std::string ProtocolUid(TPluginProtocol& protocol, int32_t msgNum, bool& refused) {
  refused = false;
  TPluginText text(protocol);
  TPluginText all(protocol);
  try {
    if (protocol.UIDL(text.Out(), msgNum)) {
      const TUidListing one = ParseUidListing(text.Take());
      return one.Entries.empty() ? std::string() : one.Entries.front().Uid;
    }
    // "-ERR" for one number also means "no such message" (it was removed since the
    // last check). Only a server that refuses the whole listing as well lacks unique
    // ids; otherwise one missing message would switch the safe-delete test off for
    // the numbers that follow it.
    refused = !protocol.UIDL(all.Out(), -1);
    all.Release();
  } catch (...) {
    text.Release();
    all.Release();
  }
  return {};
}
