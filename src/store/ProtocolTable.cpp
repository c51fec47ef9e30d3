#include <cctype>

#include "base/TextUtils.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {
// Items separated by commas; a comma inside a double-quoted stretch does not
// split and the quotes stay. Items are trimmed, empty ones dropped.
std::vector<std::string> SplitProtocols(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  std::vector<std::string> result;
  for (const std::string& i : items)
    if (std::string t = TrimBlanks(i, kWhiteSpace); !t.empty()) result.push_back(t);
  return result;
}

// A decimal integer with an optional sign that fits 32 bits; -1 otherwise.
int32_t PortOf(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 10) return -1;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  return (v < INT32_MIN || v > INT32_MAX) ? -1 : static_cast<int32_t>(v);
}
}  // namespace

void RebuildProtocolList(TPopMain& Main) {
  Main.Mail.ProtocolList.resize(1);  // row 0, the built-in POP3, was made with the state
  for (const auto& plugin : Main.Mail.PluginList) {
    auto* protocol = dynamic_cast<TPluginProtocol*>(plugin.get());
    if (!protocol || !plugin->PluginEnabled || plugin->PluginType != 1) continue;
    TShortString buffer;
    protocol->Protocols(buffer);
    for (const std::string& item : SplitProtocols(buffer.Text())) {
      size_t colon = item.find(':');
      TProtocol row;
      row.ProtocolName = item.substr(0, colon);
      row.DefaultPort = colon == std::string::npos ? -1 : PortOf(item.substr(colon + 1));
      row.Plugin = protocol;
      Main.Mail.ProtocolList.push_back(row);
    }
  }
  Main.Changed(TStateChange::Protocols);
}

TPluginProtocol* FindProtocol(const TPopMain& Main, const std::string& Name) {
  for (const TProtocol& row : Main.Mail.ProtocolList)
    if (row.ProtocolName == Name) return row.Plugin;
  return Main.Mail.ProtocolList.empty() ? nullptr : Main.Mail.ProtocolList[0].Plugin;
}
