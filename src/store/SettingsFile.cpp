#include "store/SettingsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/Folders.h"
#include "state/PopMain.h"

namespace {
// The constants of the password scramble, kept here and nowhere else. Settings files
// written with other values cannot be read back. The scramble only keeps passwords from
// being read at a glance; the settings file itself is readable by its owner only.
struct TScrambleKeys {
  uint16_t Key = 0x5A3C;  // start state of the keyed scramble
  uint16_t Multiplier = 0x6F1D;
  uint16_t Addend = 0x3B97;
  uint8_t LegacySubtract = 0x11;  // legacy form: (stored - LegacySubtract) xor LegacyXor
  uint8_t LegacyXor = 0x2B;
};
constexpr TScrambleKeys kScramble;

std::string KeyedScramble(const std::string& in, bool scramble) {
  std::string out(in.size(), '\0');
  uint16_t state = kScramble.Key;
  for (size_t i = 0; i < in.size(); ++i) {
    uint8_t inByte = static_cast<uint8_t>(in[i]);
    uint8_t outByte = inByte ^ static_cast<uint8_t>(state >> 8);
    out[i] = static_cast<char>(outByte);
    uint8_t fed = scramble ? outByte : inByte;
    state = static_cast<uint16_t>((state + fed) * kScramble.Multiplier + kScramble.Addend);
  }
  return out;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kBase64[(v >> s) & 63];
  }
  if (i < in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Stops at the first "=" or character outside the alphabet; bits of an incomplete byte
// are dropped.
std::string Base64Decode(const std::string& in) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : in) {
    const char* p = c ? std::strchr(kBase64, c) : nullptr;
    if (!p) break;
    bits = (bits << 6) | static_cast<uint32_t>(p - kBase64);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::string SettingsFileName(const TPopMain& main) {
  return main.Paths.IniFileName.empty() ? main.Paths.DataFolder + IniFileBaseName : main.Paths.IniFileName;
}

std::string ScramblePassword(const std::string& password) {
  return "<" + Base64Encode(KeyedScramble(password, true)) + ">";
}

std::string UnscramblePassword(const std::string& stored) {
  if (stored.empty()) return "";
  if (stored.size() >= 2 && stored.front() == '<' && stored.back() == '>')
    return KeyedScramble(Base64Decode(stored.substr(1, stored.size() - 2)), false);
  std::string out = stored;
  for (char& c : out)
    c = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) - kScramble.LegacySubtract) ^
                          kScramble.LegacyXor);
  return out;
}

int ReadAccountCount(const TIniFile& ini) {
  const int wanted = ini.ReadInteger(OptionKeys().Name, NumAccountsKey, 0);
  if (wanted <= 0) return 0;
  const std::string& prefix = AccountKeys().Name;
  std::set<int> present;
  for (const std::string& name : ini.Sections()) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 ||
        !SameText(name.substr(0, prefix.size()), prefix))
      continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long long k = std::stoll(digits);
    // Only the canonical spelling is the section an account number is read from.
    if (k >= 1 && k <= wanted && std::to_string(k) == digits) present.insert(static_cast<int>(k));
  }
  return std::min(wanted, static_cast<int>(present.size()));
}
