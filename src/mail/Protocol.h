#pragma once
// The protocol table: one row per offered protocol. Row 0 is always the
// built-in POP3 ("POP3", 110) and row 1 the built-in IMAP ("IMAP", 143); the rows
// after them come from enabled protocol plug-ins (RebuildProtocolList).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPlugin;
class TPluginProtocol;

struct TProtocol {
  std::string ProtocolName;           // shown in the account page, stored in the account
  int32_t DefaultPort = -1;           // negative: the protocol needs no server and port
  TPluginProtocol* Plugin = nullptr;  // the object serving the protocol (not owned)
  // A built-in row other than POP3 owns its object here (Plugin points to it).
  std::shared_ptr<TPluginProtocol> Owned;
};

// The rows every table starts with: POP3 and IMAP.
inline constexpr size_t kBuiltInProtocolRows = 2;

using TProtocolList = std::vector<TProtocol>;
// The plug-in objects in the order of the settings section; owned.
using TPluginList = std::vector<std::unique_ptr<TPlugin>>;
