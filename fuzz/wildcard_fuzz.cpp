// WildcardMatch against a plain reference matcher: both must give the same answer for
// any text and mask, invalid UTF-8 included. Input: text, a NUL byte, the mask.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "base/TextUtils.h"

namespace {

// The characters of a text: whole valid UTF-8 sequences, every other byte alone.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80                 ? 1
                 : c >= 0xC2 && c <= 0xDF ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 1;
    if (i + len > text.size()) len = 1;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 1;
    if (len > 1) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
          (c == 0xF4 && d >= 0x90))
        len = 1;
    }
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Textbook dynamic programme over characters: match[i][j] = text[i..] matches mask[j..].
bool ReferenceMatch(const std::string& text, const std::string& mask) {
  const std::vector<std::string> t = Characters(text), m = Characters(mask);
  std::vector<std::vector<char>> match(t.size() + 1, std::vector<char>(m.size() + 1, 0));
  match[t.size()][m.size()] = 1;
  for (size_t i = t.size() + 1; i-- > 0;) {
    for (size_t j = m.size(); j-- > 0;) {
      if (m[j] == "*")
        match[i][j] = match[i][j + 1] || (i < t.size() && match[i + 1][j]);
      else if (i < t.size() && (m[j] == "?" || Upper(m[j]) == Upper(t[i])))
        match[i][j] = match[i + 1][j + 1];
    }
  }
  return match[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // the reference is quadratic
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string text = input.substr(0, nul);
  const std::string mask = nul == std::string::npos ? std::string("*") : input.substr(nul + 1);
  if (WildcardMatch(text, mask) != ReferenceMatch(text, mask)) std::abort();
  return 0;
}
