#include "base/TextUtils.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

char UpperAZ(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes of the character at text[pos]: a whole valid UTF-8 sequence, or 1 for any
// byte that does not start one (a stray continuation byte, a cut or overlong sequence
// counts as one character of its own).
size_t CharLength(std::string_view text, size_t pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) return 1;
  const size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || pos + len > text.size() || c < 0xC2 || c > 0xF4) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) return 1;
  const unsigned char d = static_cast<unsigned char>(text[pos + 1]);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return 1;  // overlong, surrogate
  if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return 1;  // overlong, beyond U+10FFFF
  return len;
}

// The characters at text[t] and mask[m] are the same, a to z without case.
bool SameChar(const std::string& text, size_t t, size_t tl, const std::string& mask, size_t m, size_t ml) {
  if (tl != ml) return false;
  for (size_t k = 0; k < tl; ++k)
    if (UpperAZ(text[t + k]) != UpperAZ(mask[m + k])) return false;
  return true;
}

}  // namespace

std::string TrimBlanks(const std::string& text, std::string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

int CompareIgnoreCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(UpperAZ(a[i]));
    const unsigned char y = static_cast<unsigned char>(UpperAZ(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ContainsIgnoreCase(const std::string& text, const std::string& what) {
  const auto it = std::search(text.begin(), text.end(), what.begin(), what.end(),
                              [](char x, char y) { return UpperAZ(x) == UpperAZ(y); });
  return it != text.end();
}

std::string FoldAscii(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = UpperAZ(c);
  return out;
}

std::string TextBefore(const std::string& text, const std::string& separator) {
  const size_t pos = separator.empty() ? std::string::npos : text.find(separator);
  return pos == std::string::npos ? text : text.substr(0, pos);
}

bool WildcardMatch(const std::string& text, const std::string& mask) {
  // Same answers as trying every split for each "*", but backtracking only to the
  // latest "*": the cost stays at most text length times mask length, so a mask
  // with many stars cannot stall on a long header or body.
  // Characters are whole UTF-8 sequences in both texts; a byte that is not part of
  // one is a character of its own, so raw 8-bit headers match like any other text.
  size_t t = 0, m = 0;
  size_t starMask = std::string::npos, starText = 0;
  while (t < text.size()) {
    const size_t tl = CharLength(text, t);
    const size_t ml = m < mask.size() ? CharLength(mask, m) : 0;
    if (m < mask.size() && mask[m] == '*') {
      starMask = ++m;
      starText = t;
    } else if (m < mask.size() && mask[m] == '?') {
      t += tl;
      ++m;
    } else if (m < mask.size() && SameChar(text, t, tl, mask, m, ml)) {
      t += tl;
      m += ml;
    } else if (starMask != std::string::npos) {
      starText += CharLength(text, starText);
      t = starText;
      m = starMask;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<std::string> SplitTextFileLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // UTF-8 byte-order mark
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

std::vector<std::string> SplitAtLineFeeds(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t cut = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, cut - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string ExtractTagText(const std::string& text) {
  const size_t close = text.find('>');
  const std::string rest = close == std::string::npos ? text : text.substr(close + 1);
  const size_t open = rest.find('<');
  return open == std::string::npos ? std::string() : rest.substr(0, open);
}

TCommandLine SplitCommandLine(const std::string& commandLine) {
  std::string upper = commandLine;
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperAZ);
  const size_t exe = upper.find(".EXE");
  TCommandLine result;
  if (exe != std::string::npos) {
    result.Program = commandLine.substr(0, exe + 4);
    std::erase(result.Program, '"');
    if (exe + 5 < commandLine.size()) result.Parameters = TrimBlanks(commandLine.substr(exe + 5));
    return result;
  }
  // Linux programs carry no ".EXE": find where the program ends by quotes, by an
  // existing file of that whole name, or else at the first blank.
  const std::string line = TrimBlanks(commandLine);
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    if (close != std::string::npos) {
      result.Program = line.substr(1, close - 1);
      result.Parameters = TrimBlanks(line.substr(close + 1));
      return result;
    }
  }
  struct stat st {};
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || stat(line.c_str(), &st) == 0) {
    result.Program = commandLine;
    return result;
  }
  result.Program = line.substr(0, blank);
  result.Parameters = TrimBlanks(line.substr(blank + 1));
  return result;
}

std::vector<std::string> SplitArguments(const std::string& parameters) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(current);
  return args;
}

std::string EscapeControls(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C1 controls written as UTF-8 (U+0080 to U+009F) act like ESC sequences on many terminals.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      const unsigned char v = c1 ? static_cast<unsigned char>(text[++i]) : c;
      out += "\\x";
      out += kHex[v >> 4];
      out += kHex[v & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;  // a continuation byte first, an overlong two-byte lead, or beyond F4
    }
    if (n - i <= static_cast<size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

std::string Utf8OrWindows1252(const std::string& line) {
  if (IsValidUtf8(line)) return line;
  // 0x80..0x9F of Windows-1252; the five bytes it leaves undefined stay C1 controls.
  static const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(line.size() + line.size() / 4);
  for (char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
