/*
 * Speaks the client side of IMAP over a TMailStream. Send tags a command and writes its arguments
 * as raw text, quoted strings or literals. ReadResponse and Parse turn each server line into a
 * tagged, untagged or continuation response, and WaitFor and Run read until the command's own tag
 * returns. Responses that arrive while Send waits for a literal's "+" are queued, and ReadResponse
 * empties the queue first so callers still see them in order. Helpers convert mailbox names to and
 * from their wire encoding and build or expand UID sets.
 */
#include "mail/ImapClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "base/TextUtils.h"
#include "mail/ConnectionError.h"

namespace {
// A server line quoted in an error message: cut short and without control characters.
std::string ImapLineQuote(const std::string& line) {
  // Quotes at most 120 bytes; longer lines end in "..." to keep the message short.
  std::string out = EscapeControls(line.substr(0, 120));
  if (line.size() > 120) out += "...";
  return out;
}

[[noreturn]] void BadResponse(const std::string& why, const std::string& line) {
  throw EConnectionError("Invalid answer from the IMAP server (" + why + "): " + ImapLineQuote(line),
                         TConnectionErrorKind::Protocol);
}

// ASCII letters only, independent of the locale.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Bounds the recursion in TParser::Value, so a deeply nested answer fails with a protocol error
// instead of exhausting the stack.
constexpr int kMaxDepth = 64;  // nesting of lists a response may have
}  // namespace

bool TImapValue::IsAtom(const char* word) const { return Kind == TKind::Atom && SameText(Text, word); }

const std::string& TImapValue::AsText() const {
  // A static empty string lets lists and NIL return a reference, just as atoms and strings do.
  static const std::string empty;
  if (Kind == TKind::List || IsNil()) return empty;
  return Text;
}

bool ImapNumber(const std::string& Text, uint32_t& Value) {
  // Only plain decimal digits, at most ten: no sign or blanks. "4294967295" passes, while
  // "4294967296" fails the range check; ten digits cannot overflow the 64-bit accumulator.
  if (Text.empty() || Text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > std::numeric_limits<uint32_t>::max()) return false;
  Value = static_cast<uint32_t>(v);
  return true;
}

// Reads the values of one response from the line it starts on, reading a literal's
// bytes and the line that goes on after it as they come.
class TImapClient::TParser {
 public:
  TParser(TImapClient& client, std::string line) : FClient(client), FLine(std::move(line)) {}

  const std::string& Line() const { return FLine; }
  bool AtEnd() const { return FPos >= FLine.size(); }
  void SkipBlanks() {
    while (FPos < FLine.size() && FLine[FPos] == ' ') ++FPos;
  }
  // Up to the next blank (or the end of the line); the blank is skipped.
  std::string Word() {
    const size_t end = std::min(FLine.find(' ', FPos), FLine.size());
    std::string word = FLine.substr(FPos, end - FPos);
    // Only one blank is skipped, so two blanks in a row make the next Word empty.
    FPos = end < FLine.size() ? end + 1 : end;
    return word;
  }
  std::string Rest() {
    std::string rest = FLine.substr(std::min(FPos, FLine.size()));
    FPos = FLine.size();
    return rest;
  }
  char Peek() const { return AtEnd() ? '\0' : FLine[FPos]; }

  TImapValue Value(int depth) {
    // depth is 0 for each top-level value and grows by one per enclosing list.
    if (depth > kMaxDepth) BadResponse("lists nested too deep", FLine);
    if (AtEnd()) BadResponse("a value is missing", FLine);
    const char c = FLine[FPos];
    TImapValue v;
    if (c == '(') {
      v.Kind = TImapValue::TKind::List;
      ++FPos;
      for (;;) {
        SkipBlanks();
        if (AtEnd()) BadResponse("a list is not closed", FLine);
        if (FLine[FPos] == ')') {
          ++FPos;
          return v;
        }
        v.Items.push_back(Value(depth + 1));
      }
    }
    if (c == '"') {
      v.Kind = TImapValue::TKind::String;
      for (++FPos; FPos < FLine.size(); ++FPos) {
        char q = FLine[FPos];
        if (q == '"') {
          ++FPos;
          return v;
        }
        // A backslash takes the next byte as it is, so the bytes a\"b give a"b; a backslash at the
        // end of the line leaves the string unclosed.
        if (q == '\\') {
          if (++FPos >= FLine.size()) break;
          q = FLine[FPos];
        }
        v.Text += q;
      }
      BadResponse("a quoted string is not closed", FLine);
    }
    // A "~{" literal may hold any bytes; both kinds are read alike.
    if (c == '{' || (c == '~' && FPos + 1 < FLine.size() && FLine[FPos + 1] == '{')) {
      v.Kind = TImapValue::TKind::String;
      ReadLiteral(v.Text);
      return v;
    }
    const size_t start = FPos;
    while (FPos < FLine.size()) {
      const char a = FLine[FPos];
      // An atom ends at a blank, parenthesis, quote or brace, so "FLAGS(" yields the atom FLAGS
      // and then a list.
      if (a == ' ' || a == '(' || a == ')' || a == '"' || a == '{') break;
      if (a == '[') {  // a section ("BODY[HEADER.FIELDS (FROM TO)]") belongs to the atom
        const size_t close = FLine.find(']', FPos);
        if (close == std::string::npos) BadResponse("a section is not closed", FLine);
        FPos = close + 1;
        continue;
      }
      ++FPos;
    }
    // Reached at a character such as a stray ')', where no atom byte could be taken.
    if (FPos == start) BadResponse("unexpected character", FLine);
    v.Text = FLine.substr(start, FPos - start);
    return v;
  }

 private:
  // "{n}" at the end of the line, then n bytes, then the line goes on.
  void ReadLiteral(std::string& out) {
    if (FLine[FPos] == '~') ++FPos;
    const size_t close = FLine.find('}', FPos);
    // The count must end the line, as in "* 1 FETCH (BODY[] {342}".
    if (close == std::string::npos || close + 1 != FLine.size())
      BadResponse("a literal's count does not end the line", FLine);
    std::string digits = FLine.substr(FPos + 1, close - FPos - 1);
    // A trailing '+' (a non-synchronising count) is accepted and dropped.
    if (!digits.empty() && digits.back() == '+') digits.pop_back();
    uint32_t count = 0;
    if (!ImapNumber(digits, count)) BadResponse("a literal's count is not a number", FLine);
    // Checked before any byte is read, so an oversized count fails without reading the data.
    if (count > FClient.MaxLiteralBytes)
      throw EConnectionError("The IMAP server sent more than " + std::to_string(FClient.MaxLiteralBytes) +
                                 " bytes in one piece.",
                             TConnectionErrorKind::Protocol);
    TMailStream& s = FClient.Stream();
    // Capped at 16 MiB so that a large announced count is not allocated up front; the string still
    // grows to the full count.
    out.reserve(std::min<size_t>(count, size_t{16} * 1024 * 1024));
    s.BeginAnswer();
    size_t left = count;
    constexpr size_t kPiece = 256 * 1024;
    while (left > 0) {
      const size_t piece = std::min(left, kPiece);
      s.ReadBytes(piece, out);
      left -= piece;
      // Progress gets the total bytes read so far, and only for literals larger than one 256 KiB
      // piece: a 600 KiB literal reports 256, 512 and 600 KiB.
      if (FClient.Progress && count > kPiece) FClient.Progress(static_cast<int64_t>(count - left));
    }
    // The line after the literal replaces the current one, and parsing restarts at its first byte,
    // so later values and error quotes come from that line.
    FLine = s.ReadLine();
    s.EndAnswer();
    FPos = 0;
  }

  TImapClient& FClient;
  std::string FLine;
  size_t FPos = 0;
};

TImapClient::TImapClient(std::unique_ptr<TMailStream> Stream) : FStream(std::move(Stream)) {}

// Tags run "T1", "T2" and so on, one counter per client.
std::string TImapClient::NextTag() { return "T" + std::to_string(++FTagCounter); }

void TImapClient::Show(const std::string& Line) {
  if (OnTranscript) OnTranscript(Line);
}

std::string TImapClient::Send(const std::vector<TImapArg>& Args) {
  const std::string tag = NextTag();
  std::string text = tag;
  std::string shown = "C: " + tag;
  // For LOGIN and AUTHENTICATE, arguments from the third on are masked in the transcript, as in
  // "C: T3 LOGIN user ********"; the wire text is unchanged.
  const bool secret =
      !Args.empty() && (SameText(Args[0].Text, "LOGIN") || SameText(Args[0].Text, "AUTHENTICATE"));
  for (size_t i = 0; i < Args.size(); ++i) {
    const TImapArg& a = Args[i];
    text += ' ';
    const bool hide = secret && i >= 2;  // the password, or the initial response of PLAIN
    if (a.Raw) {
      text += a.Text;
      shown += hide ? " ********" : " " + a.Text;
      continue;
    }
    // Text without NUL, CR, LF or bytes of 0x80 and above goes as a quoted string; anything else
    // needs a literal.
    if (ImapQuotable(a.Text)) {
      text += ImapQuoted(a.Text);
      shown += hide ? " ********" : " " + ImapQuoted(a.Text);
      continue;
    }
    if (a.Text.find('\0') != std::string::npos)
      throw EConnectionError("A text for the IMAP server contains a NUL character.",
                             TConnectionErrorKind::Protocol);
    const std::string count = std::to_string(a.Text.size());
    shown += hide ? " ********" : " {" + count + "}";
    // With LiteralPlus the server takes "{n+}" and the bytes together, with no "+" between them;
    // texts above LiteralPlusLimit fall back to a synchronising literal.
    if (LiteralPlus && static_cast<int64_t>(a.Text.size()) <= LiteralPlusLimit) {
      text += "{" + count + "+}\r\n" + a.Text;
      continue;
    }
    // A synchronising literal: the server says "+" before it takes the bytes.
    text += "{" + count + "}\r\n";
    // Everything before the literal is written first so the server can answer "+". The text then
    // restarts with the literal's bytes, which never reach the transcript.
    Show(shown);
    FStream->Write(text);
    text.clear();
    for (;;) {
      TImapResponse r = ReadResponse();
      if (r.Tag == "+") break;
      const bool refused = r.Tag == tag;
      // Every response read while waiting is queued for ReadResponse. When the command's own tag
      // ends the wait, the caller's WaitFor finds it in the queue.
      FKept.push_back(std::move(r));
      if (refused) return tag;  // the command ended before its literal: nothing more goes
    }
    text = a.Text;
    shown.clear();
  }
  // The final CRLF ends the whole command, after the last literal's bytes if there are any.
  text += "\r\n";
  if (!shown.empty()) Show(shown);
  FStream->Write(text);
  return tag;
}

TImapResponse TImapClient::ReadResponse() {
  // Queued responses come first, in the order Send read them.
  if (!FKept.empty()) {
    TImapResponse r = std::move(FKept.front());
    FKept.pop_front();
    return r;
  }
  // Any EConnectionError is caught, including one raised by the stream's ReadLine, not only by
  // parsing.
  try {
    return Parse();
  } catch (const EConnectionError&) {
    FStream->Close();  // after an answer that does not parse, nothing further can be trusted
    throw;
  }
}

TImapResponse TImapClient::Parse() {
  TParser p(*this, FStream->ReadLine());
  Show("S: " + p.Line());
  TImapResponse r;
  // The first word is the tag: "*" for untagged data, "+" for a continuation request, otherwise a
  // command's tag.
  r.Tag = p.Word();
  if (r.Tag.empty()) BadResponse("no tag", p.Line());
  auto statusText = [&r, &p] {
    p.SkipBlanks();
    std::string rest = p.Rest();
    // Splits off a leading bracketed code: "T1 OK [READ-WRITE] SELECT completed" gives Code
    // "READ-WRITE" and Text "SELECT completed". Without a closing ']', the whole rest stays as
    // Text.
    if (!rest.empty() && rest[0] == '[') {
      const size_t close = rest.find(']');
      if (close != std::string::npos) {
        r.Code = rest.substr(1, close - 1);
        rest.erase(0, close + 1);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      }
    }
    r.Text = rest;
  };
  if (r.Tag == "+") {
    statusText();
    return r;
  }
  r.Word = Upper(p.Word());
  uint32_t number = 0;
  // Untagged data may start with a number: in "* 3 EXISTS", Number becomes 3 and Word becomes
  // EXISTS.
  if (r.Tag == "*" && ImapNumber(r.Word, number)) {
    r.Number = number;
    r.Word = Upper(p.Word());
  }
  if (r.Word.empty()) BadResponse("no response word", p.Line());
  if (r.Word == "OK" || r.Word == "NO" || r.Word == "BAD" || r.Word == "BYE" || r.Word == "PREAUTH") {
    statusText();
    return r;
  }
  if (r.Tagged()) BadResponse("a command ended without OK, NO or BAD", p.Line());
  for (;;) {
    p.SkipBlanks();
    if (p.AtEnd()) break;
    r.Values.push_back(p.Value(0));
  }
  return r;
}

TImapResponse TImapClient::WaitFor(const std::string& Tag,
                                   const std::function<void(TImapResponse&)>& Untagged) {
  for (;;) {
    TImapResponse r = ReadResponse();
    if (r.Tag == Tag) return r;
    // A request for more while no literal is pending cannot be answered, so it is a protocol
    // error.
    if (r.Tag == "+") BadResponse("an unexpected request for more", "+ " + r.Text);
    if (Untagged) Untagged(r);
  }
}

TImapResponse TImapClient::Run(const std::vector<TImapArg>& Args,
                               const std::function<void(TImapResponse&)>& Untagged, const std::string& What) {
  TImapResponse r = WaitFor(Send(Args), Untagged);
  // The error names the operation and the server's text, or only the status word when there is no
  // text, for example "Select: Mailbox does not exist".
  if (!r.Ok())
    throw EConnectionError(What + ": " + (r.Text.empty() ? r.Word : EscapeControls(r.Text)),
                           TConnectionErrorKind::ServerError);
  return r;
}

std::set<std::string> ImapCapabilities(const std::string& Words) {
  std::set<std::string> caps;
  size_t start = 0;
  while (start < Words.size()) {
    size_t end = Words.find(' ', start);
    if (end == std::string::npos) end = Words.size();
    // Words are uppercased and repeated blanks skipped, so "imap4rev1  IDLE" gives {"IDLE",
    // "IMAP4REV1"}.
    if (end > start) caps.insert(Upper(Words.substr(start, end - start)));
    start = end + 1;
  }
  return caps;
}

bool ImapQuotable(const std::string& Text) {
  return std::none_of(Text.begin(), Text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == 0 || u == '\r' || u == '\n' || u >= 0x80;
  });
}

std::string ImapQuoted(const std::string& Text) {
  std::string out = "\"";
  for (char c : Text) {
    // Escapes only quote and backslash; Send checks ImapQuotable first.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

namespace {
// Base64 characters with ',' in the last place; no '=' padding is ever written.
const char kMailboxBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

// Decodes one UTF-8 code point at text[i]; false when the bytes are no valid UTF-8.
bool NextCodePoint(const std::string& text, size_t& i, uint32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  // The lead byte gives the count of continuation bytes: none below 0x80, one for 110xxxxx, two
  // for 1110xxxx, three for 11110xxx; any other lead byte fails.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // Fails when the sequence would run past the end; for example, a three-byte lead that sits two
  // bytes before the end.
  if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return false;
  cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += extra + 1;
  return cp <= 0x10FFFF;
}

void FlushMailboxBase64(std::string& out, std::vector<uint16_t>& units) {
  if (units.empty()) return;
  std::vector<unsigned char> bytes;
  for (uint16_t u : units) {
    // Each UTF-16 unit goes out as two bytes, high byte first, and the bytes are then cut into
    // 6-bit groups.
    bytes.push_back(static_cast<unsigned char>(u >> 8));
    bytes.push_back(static_cast<unsigned char>(u & 0xFF));
  }
  out += '&';
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char byte : bytes) {
    acc = (acc << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kMailboxBase64[(acc >> bits) & 0x3F];
    }
  }
  // Leftover bits are padded with zeros into one last character.
  if (bits > 0) out += kMailboxBase64[(acc << (6 - bits)) & 0x3F];
  out += '-';
  units.clear();
}
}  // namespace

std::string ImapEncodeMailbox(const std::string& Utf8) {
  std::string out;
  std::vector<uint16_t> units;
  size_t i = 0;
  while (i < Utf8.size()) {
    uint32_t cp = 0;
    if (!NextCodePoint(Utf8, i, cp)) {
      cp = 0xFFFD;  // not UTF-8: the byte stands for a replacement character
      ++i;
    }
    // Printable ASCII goes as itself, closing any pending encoded run first; '&' becomes "&-". For
    // example, "Entwürfe" becomes "Entw&APw-rfe".
    if (cp >= 0x20 && cp <= 0x7E) {
      FlushMailboxBase64(out, units);
      out += cp == '&' ? std::string("&-") : std::string(1, static_cast<char>(cp));
      continue;
    }
    // Code points above 0xFFFF become a surrogate pair: U+1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 | (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  FlushMailboxBase64(out, units);
  return out;
}

std::string ImapDecodeMailbox(const std::string& Wire) {
  std::string out;
  size_t i = 0;
  while (i < Wire.size()) {
    const char c = Wire[i];
    // A non-ASCII byte, an '&' without a closing '-', a byte outside the alphabet, a leftover half
    // unit or a broken surrogate pair makes the whole name come back unchanged.
    if (static_cast<unsigned char>(c) >= 0x80) return Wire;
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    const size_t end = Wire.find('-', i + 1);
    if (end == std::string::npos) return Wire;
    // "&-" stands for a single '&'.
    if (end == i + 1) {
      out += '&';
      i = end + 1;
      continue;
    }
    // Each character adds six bits; every full eight bits form a byte and every two bytes a UTF-16
    // unit, so "APw" gives 00 FC, which is U+00FC.
    uint32_t acc = 0;
    int bits = 0;
    std::vector<uint16_t> units;
    uint16_t unit = 0;
    int unitBytes = 0;
    for (size_t k = i + 1; k < end; ++k) {
      const char* pos = std::strchr(kMailboxBase64, Wire[k]);
      // strchr also finds the terminating NUL, so a NUL byte in the name is rejected here.
      if (!pos || !*pos) return Wire;
      acc = (acc << 6) | static_cast<uint32_t>(pos - kMailboxBase64);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        unit = static_cast<uint16_t>((unit << 8) | ((acc >> bits) & 0xFF));
        if (++unitBytes == 2) {
          units.push_back(unit);
          unit = 0;
          unitBytes = 0;
        }
      }
    }
    // Fewer than eight leftover bits are padding and ignored; a lone leftover byte is not.
    if (unitBytes != 0) return Wire;
    for (size_t k = 0; k < units.size(); ++k) {
      uint32_t cp = units[k];
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (k + 1 >= units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return Wire;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++k] - 0xDC00);
      } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        return Wire;
      }
      AppendUtf8(out, cp);
    }
    i = end + 1;
  }
  return out;
}

// Sorted and deduplicated first, so {5,3,4,9,9} gives "3:5,9"; an empty list gives "".
std::string ImapUidSet(const std::vector<uint32_t>& Uids) {
  std::vector<uint32_t> sorted = Uids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string set;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (!set.empty()) set += ',';
    set += std::to_string(sorted[i]);
    if (j > i) set += ":" + std::to_string(sorted[j]);
    i = j + 1;
  }
  return set;
}

bool ImapParseSet(const std::string& Set, std::vector<uint32_t>& Numbers, size_t Limit) {
  Numbers.clear();
  size_t start = 0;
  // The loop ends once start passes the end. A trailing comma or an empty set leaves an empty
  // item, which fails ImapNumber; "*" is not accepted either.
  while (start <= Set.size()) {
    size_t end = Set.find(',', start);
    if (end == std::string::npos) end = Set.size();
    const std::string item = Set.substr(start, end - start);
    const size_t colon = item.find(':');
    uint32_t a = 0, b = 0;
    if (colon == std::string::npos) {
      if (!ImapNumber(item, a)) return false;
      b = a;
    } else if (!ImapNumber(item.substr(0, colon), a) || !ImapNumber(item.substr(colon + 1), b)) {
      return false;
    }
    // Reversed ranges are allowed: "5:3" means 3, 4, 5.
    if (a > b) std::swap(a, b);
    // Checked before expanding, so a huge range fails without allocating; the count includes
    // duplicates. With Limit 10, "1:10" fits but "1:10,11" fails.
    if (b - a >= Limit || Numbers.size() + (b - a) >= Limit) return false;
    for (uint64_t n = a; n <= b; ++n) Numbers.push_back(static_cast<uint32_t>(n));
    start = end + 1;
  }
  // The result is ascending without duplicates: "3:5,4,9" gives 3, 4, 5, 9.
  std::sort(Numbers.begin(), Numbers.end());
  Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
  return true;
}
