#include "base/CommandLine.h"

#include "base/TextUtils.h"

namespace {
// The parameter, upper-cased and cut before its first ':', is "/NAME" or "-NAME".
bool IsSwitch(const std::string& param, const std::string& upperName) {
  std::string head = FoldAscii(param.substr(0, param.find(':')));
  return head == "/" + upperName || head == "-" + upperName;
}
}  // namespace

bool HasSwitch(const TParams& params, const std::string& name) { return FindSwitch(params, name, 0) > 0; }

int FindSwitch(const TParams& params, const std::string& name, int start) {
  const std::string upperName = FoldAscii(name);
  for (int i = start < 0 ? 1 : start + 1; i <= static_cast<int>(params.size()); ++i)
    if (IsSwitch(params[i - 1], upperName)) return i;
  return 0;
}

std::string SwitchValue(const TParams& params, int index) {
  if (index < 1 || index > static_cast<int>(params.size())) return {};
  const std::string& param = params[index - 1];
  std::size_t colon = param.find(':');
  return colon == std::string::npos ? std::string() : param.substr(colon + 1);
}

bool IsSwitchForm(const std::string& param) {
  if (param.empty()) return false;
  if (param[0] == '-') return true;
  if (param[0] != '/') return false;
  // Absolute paths begin with '/' too: only "/NAME" or "/NAME:value" with a name of
  // letters is a switch, so "/home/me/mail" stays a plain parameter.
  std::string head =
      param.substr(1, param.find(':') == std::string::npos ? std::string::npos : param.find(':') - 1);
  if (head.empty()) return false;
  for (char c : head)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string PlainParam(const TParams& params, int n) {
  int found = 0;
  for (const std::string& param : params) {
    if (param.empty() || IsSwitchForm(param)) continue;
    if (++found == n) return param;
  }
  return {};
}
