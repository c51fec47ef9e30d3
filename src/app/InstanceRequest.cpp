/*
 * Converts between a second start's command line, the request records and the text lines sent over
 * the instance socket. RequestsFromCommandLine builds the records, FormatInstanceRequest writes
 * each one as a line, and ParseInstanceRequest reads a line back.
 */
#include "app/InstanceRequest.h"

#include <charconv>

#include "app/Actions.h"
#include "base/CommandLine.h"

std::vector<TInstanceRequest> RequestsFromCommandLine(const std::vector<std::string>& params) {
  std::vector<TInstanceRequest> requests;
  for (int i = FindSwitch(params, "ACTION", 0); i > 0; i = FindSwitch(params, "ACTION", i))
    requests.push_back({TInstanceRequestKind::Action, ActionCodeFromName(SwitchValue(params, i)) & 0x7F});
  // QUIT counts only when no ACTION switch was found.
  if (requests.empty())
    requests.push_back(
        {HasSwitch(params, "QUIT") ? TInstanceRequestKind::Quit : TInstanceRequestKind::Show, 0});
  return requests;
}

std::string FormatInstanceRequest(const TInstanceRequest& request) {
  switch (request.Kind) {
    case TInstanceRequestKind::Action: return "ACTION " + std::to_string(request.Code);
    case TInstanceRequestKind::Quit: return "QUIT";
    default: return "SHOW";
  }
}

std::optional<TInstanceRequest> ParseInstanceRequest(const std::string& line) {
  if (line == "SHOW") return TInstanceRequest{TInstanceRequestKind::Show, 0};
  if (line == "QUIT") return TInstanceRequest{TInstanceRequestKind::Quit, 0};
  const std::string prefix = "ACTION ";
  // rfind at position 0 is a starts-with test.
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  const char* first = line.data() + prefix.size();
  const char* last = line.data() + line.size();
  unsigned value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // This rejects a sign, a space, trailing text, a missing number or a value out of unsigned
  // range; "ACTION 3x" gives none.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  // Only the low byte is kept: "ACTION 259" gives code 3.
  return TInstanceRequest{TInstanceRequestKind::Action, static_cast<int>(value & 0xFF)};
}
