/*
 * Turns an account's server field into host and port and back, copies one account's settings into
 * another while the destination keeps its junk list, on-disk junk names and id, and keeps the
 * ordered account collection. Ids come from a counter that only grows, so Clear and Delete never
 * make an id reappear.
 */
#include "model/AccountItem.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

std::string ServerFieldText(const std::string& host, int32_t port) {
  // An empty host has no colon, so front() is not reached. Example: "::1" with 995 gives
  // "[::1]:995", while "[::1]" is kept as it stands.
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

TServerField SplitServerField(const std::string& text) {
  TServerField f;
  std::string portText;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {  // "[::1" : the address without its bracket
      f.Host = text.substr(1);
      return f;
    }
    f.Host = text.substr(1, close - 1);
    if (close + 1 < text.size() && text[close + 1] == ':') {
      f.HasPort = true;
      portText = text.substr(close + 2);
    }
  } else {
    const size_t colon = text.find(':');
    // Two colons or more without brackets: an IPv6 address, which names no port.
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
      f.Host = text;
      return f;
    }
    if (colon + 1 == text.size()) {  // "host:" names no port and is kept as written
      f.Host = text;
      return f;
    }
    f.Host = text.substr(0, colon);
    f.HasPort = true;
    portText = text.substr(colon + 1);
  }
  if (portText.empty()) f.HasPort = false;  // "[::1]:"
  int32_t port = 0;
  const char* end = portText.data() + portText.size();
  const auto [ptr, ec] = std::from_chars(portText.data(), end, port);
  // The whole port text must be digits within 0 to 65535: "mail:99999" gives HasPort true but
  // PortValid false, and Port stays 0.
  f.PortValid = f.HasPort && ec == std::errc() && ptr == end && port >= 0 && port <= 65535;
  if (f.PortValid) f.Port = port;
  return f;
}

void TAccountItem::AssignTo(TAccountItem& dest) const {
  // The destination keeps its own junk list and identity; everything else, the
  // shared ViewedIds and Mail references included, comes from this item.
  std::forward_list<TJunkEntry> keep = std::move(dest.JunkList);
  std::set<std::string> keepOnDisk = std::move(dest.JunkOnDisk);
  const int id = dest.Id;
  if (&dest != this) {
    TAccountItem copy = *this;
    copy.JunkList.clear();
    dest = std::move(copy);
  }
  dest.JunkList = std::move(keep);
  dest.JunkOnDisk = std::move(keepOnDisk);
  dest.Id = id;
}

TAccountItem& TAccountItems::Add() {
  FItems.push_back(std::make_unique<TAccountItem>());
  // The first id is 1, leaving 0 to mean "not in a collection".
  FItems.back()->Id = ++FLastId;
  return *FItems.back();
}

int TAccountItems::NumberOf(int id) const {
  if (id <= 0) return 0;
  for (int i = 0; i < Count(); ++i)
    if (FItems[i]->Id == id) return i + 1;
  return 0;
}

void TAccountItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TAccountItems::Delete");
  FItems.erase(FItems.begin() + index);
}

void TAccountItems::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) throw std::out_of_range("TAccountItems::Move");
  if (from == to) return;
  // Moving from 1 to 3 turns [A,B,C,D] into [A,C,D,B]. Moving from 3 to 1 turns it into [A,D,B,C].
  if (from < to)
    std::rotate(FItems.begin() + from, FItems.begin() + from + 1, FItems.begin() + to + 1);
  else
    std::rotate(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
}
