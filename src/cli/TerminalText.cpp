/*
 * Walks a text one UTF-8 sequence at a time: Utf8Length checks each sequence's lead byte,
 * continuation bytes and the overlong, surrogate and above-U+10FFFF ranges. Printable copies valid
 * sequences, turns each bad byte into U+FFFD and each control character into a blank.
 */
#include "cli/TerminalText.h"

namespace {

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
size_t Utf8Length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // Lead byte 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a lone continuation byte,
  // or 0xF8 and above, gives 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  if (len == 2 && c < 0xC2) return 0;  // overlong
  if (len == 3) {
    const unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 0;  // overlong, surrogate
  }
  if (len == 4) {
    const unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xF0 && d < 0x90) || c > 0xF4 || (c == 0xF4 && d >= 0x90)) return 0;
  }
  return len;
}

}  // namespace

std::string Printable(const std::string& text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = Utf8Length(text, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the next byte is read again as a possible lead: E2 41 gives
      // U+FFFD, then 'A'.
      ++i;
    } else if (keepLines && (text[i] == '\n' || text[i] == '\t')) {
      out += text[i];
      ++i;
    } else if ((len == 1 && (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)) ||
               (len == 2 && text[i] == '\xC2' && static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {
      out += ' ';
      i += len;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}
