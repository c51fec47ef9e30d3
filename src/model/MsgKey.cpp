/*
 * Writes the date number with std::to_chars, which ignores the locale, and puts the Message-Id
 * directly after it.
 */
#include "model/MsgKey.h"

#include <charconv>
#include <cmath>

std::string DateNumberText(double oleDate) {
  // Infinity or NaN gives "0" instead of text that could not be read back.
  if (!std::isfinite(oleDate)) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, oleDate, std::chars_format::general, 15);
  if (res.ec != std::errc()) return "0";
  std::string text(buf, res.ptr);
  // Upper-case exponent marker, as general floating-point text usually shows it.
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

std::string MakeMsgKey(double oleDate, const std::string& messageId) {
  return DateNumberText(oleDate) + messageId;
}
