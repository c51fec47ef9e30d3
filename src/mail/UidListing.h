#pragma once
// A server's unique-id listing ("UIDL" answer lines: "number uid"), parsed once into
// numbers and ids.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TUidListing {
  struct TEntry {
    int32_t Number = 0;
    std::string Uid;
  };
  std::vector<TEntry> Entries;  // in the server's order; lines that are no entry left out

  // The id of message number, empty when it is not listed.
  const std::string* UidOf(int32_t number) const;
  // The listing again as answer lines, each ending with CR LF.
  std::string Text() const;

 private:
  friend TUidListing ParseUidListing(const std::string& lines);
  std::unordered_map<int32_t, size_t> FByNumber;
};

// Parses listing lines (ending with CR LF or LF): a positive message number, a blank,
// then the id (kept as it stands, without the line end). Lines without a number or
// with an empty id are left out; a number listed twice keeps its first line.
TUidListing ParseUidListing(const std::string& lines);

class TPluginProtocol;
// The unique id the protocol's server gives message msgNum now (the first line of its
// "UIDL n" answer, after the number); empty when it gives none. refused becomes true
// when the server refuses the whole listing as well, so it has no unique ids at all.
std::string ProtocolUid(TPluginProtocol& protocol, int32_t msgNum, bool& refused);
