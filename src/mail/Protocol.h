#pragma once
// The protocol table: one row per offered protocol. Row 0 is always the
// built-in POP3 ("POP3", 110); the rows after it come from enabled protocol
// plug-ins (RebuildProtocolList).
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
};

using TProtocolList = std::vector<TProtocol>;
// The plug-in objects in the order of the settings section; owned.
using TPluginList = std::vector<std::unique_ptr<TPlugin>>;
