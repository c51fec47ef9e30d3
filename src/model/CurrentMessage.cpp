/*
 * Turns the fetched text of one message into header and body lines and parses header fields from
 * them. LoadText fills HeaderLines and BodyLines. Header and Headers find fields by name and
 * unfold continuation lines, and ParseHeader uses them to fill Subject, the address lists, Date,
 * MsgId, Priority and ContentType. Addresses try ParsePlainMailbox before GMime's parser, and
 * dates use a cached local time zone shared under gLocalZoneLock.
 */
#include "model/CurrentMessage.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "base/GMimeSupport.h"
#include "base/TextUtils.h"

namespace {

std::mutex gLocalZoneLock;
// LocalZone fills this lazily and RefreshLocalTimeZone unrefs and clears it, both holding
// gLocalZoneLock.
GTimeZone* gLocalZone = nullptr;  // the local zone as last read; null: read at next use

// A reference to the local zone (the caller unrefs it).
GTimeZone* LocalZone() {
  std::lock_guard<std::mutex> hold(gLocalZoneLock);
  if (!gLocalZone) gLocalZone = g_time_zone_new_local();
  // An extra reference is returned, so a refresh dropping the cached zone cannot free the one a
  // caller still uses.
  return g_time_zone_ref(gLocalZone);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting years from March puts a leap day last in its year. Example 1970-01-01: y 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Adds every mailbox of a GMime address list (groups flattened) to out.
void CollectMailboxes(InternetAddressList* list, TMailAddresses& out) {
  if (!list) return;
  const int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* ia = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(ia)) {
      CollectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(ia)) continue;
    TMailAddress a;
    if (const char* name = internet_address_get_name(ia)) a.Name = TrimBlanks(name, kWhiteSpace);
    if (const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)))
      a.Address = TrimBlanks(addr, kWhiteSpace);
    if (a.Name.empty() && a.Address.empty()) continue;
    out.push_back(std::move(a));
  }
}

TMailAddresses ParseAddresses(const std::string& raw) {
  TMailAddresses result;
  const std::string text = TrimBlanks(raw, kWhiteSpace);
  if (text.empty()) return result;
  TMailAddress plain;
  // When the plain form applies, it gives the one mailbox without calling GMime.
  if (ParsePlainMailbox(text, plain)) {
    result.push_back(std::move(plain));
    return result;
  }
  InternetAddressList* list = internet_address_list_parse(nullptr, raw.c_str());
  CollectMailboxes(list, result);
  if (list) g_object_unref(list);
  return result;
}

// The priority rules: "urgent" 1, "non-priority" 3, else first number minus 1 (3 when
// missing or unreadable).
int ParsePriority(const std::string& value) {
  // "urgent" and "non-priority" are found anywhere in the value and win over any number.
  if (ContainsIgnoreCase(value, "urgent")) return 1;
  if (ContainsIgnoreCase(value, "non-priority")) return 3;
  std::string word = TrimBlanks(value, kWhiteSpace);
  size_t sp = word.find_first_of(" \t(");
  // Only the first word counts. "3 (Normal)" reads 3 and gives 2, "1" gives 0, and a missing value
  // gives 2. A number outside -1000 to 1000, or one with trailing characters, counts as missing.
  if (sp != std::string::npos) word = word.substr(0, sp);
  int number = 3;
  if (!word.empty()) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (end && *end == '\0' && v >= -1000 && v <= 1000) number = static_cast<int>(v);
  }
  return number - 1;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Dot-separated runs of the given characters: no empty run, no dot at either end.
bool IsDottedRuns(std::string_view text, std::string_view extra) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Reading text[i + 1] after a dot stays in range because the last character is never a dot;
    // "a..b" fails at the second dot.
    if (c == '.' ? text[i + 1] == '.' : !IsAsciiAlnum(c) && extra.find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

// "local@domain" with a plain local part and a plain ASCII domain (no punycode label,
// which the full parser turns into Unicode).
bool IsPlainAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = text.substr(0, at), domain = text.substr(at + 1);
  if (!IsDottedRuns(local, "+-_") || !IsDottedRuns(domain, "-")) return false;
  // "xn--" anywhere in the domain, with x and n in either case, sends the text to the full parser.
  for (size_t i = 0; i + 4 <= domain.size(); ++i)
    if ((domain[i] | 0x20) == 'x' && (domain[i + 1] | 0x20) == 'n' && domain[i + 2] == '-' &&
        domain[i + 3] == '-')
      return false;
  return true;
}

}  // namespace

bool ParsePlainMailbox(const std::string& text, TMailAddress& out) {
  const std::string_view s(text);
  if (s.empty() || s.back() != '>') {
    if (!IsPlainAddress(s)) return false;
    out = TMailAddress{std::string(), text};
    return true;
  }
  const size_t open = s.find('<');
  if (open == std::string_view::npos) return false;
  const std::string_view address = s.substr(open + 1, s.size() - open - 2);
  if (!IsPlainAddress(address)) return false;
  // The name: words of letters and digits one space apart, one space before "<".
  std::string_view name = s.substr(0, open);
  if (!name.empty()) {
    // A name needs at least one character and one space before "<", so a lone " " fails.
    if (name.size() < 2 || name.back() != ' ') return false;
    name.remove_suffix(1);
    for (size_t i = 0; i < name.size(); ++i)
      if (name[i] == ' ' ? i == 0 || i + 1 == name.size() || name[i + 1] == ' ' : !IsAsciiAlnum(name[i]))
        return false;
  }
  out = TMailAddress{std::string(name), std::string(address)};
  return true;
}

std::string TMailAddress::Text() const {
  if (Name.empty()) return Address;
  return Name + " <" + Address + ">";
}

std::string JoinAddresses(const TMailAddresses& list) {
  std::string result;
  for (const auto& a : list) {
    if (!result.empty()) result += ", ";
    result += a.Text();
  }
  return result;
}

void TCurrentMessage::Clear() { *this = TCurrentMessage(); }

void TCurrentMessage::LoadText(const std::string& text, bool withBody) {
  HeaderLines.clear();
  BodyLines.clear();
  std::vector<std::string> lines = SplitAtLineFeeds(text);
  if (withBody) {
    // The first empty line ends the header. Without one, control falls through and every non-blank
    // line becomes header.
    auto blank = std::find(lines.begin(), lines.end(), std::string());
    if (blank != lines.end()) {
      HeaderLines.assign(lines.begin(), blank);
      BodyLines.assign(blank + 1, lines.end());
      return;
    }
  }
  for (auto& l : lines)
    if (!l.empty()) HeaderLines.push_back(std::move(l));
}

namespace {
// True when line[0, colon), without surrounding white space, is name (ASCII case
// ignored). Compared in place: a header is searched for a dozen names per message.
bool FieldNameIs(const std::string& line, size_t colon, const std::string& name) {
  // Blanks around the field name are skipped, so "Subject :" matches "subject".
  size_t first = 0, end = colon;
  while (first < end && kWhiteSpace.find(line[first]) != std::string_view::npos) ++first;
  while (end > first && kWhiteSpace.find(line[end - 1]) != std::string_view::npos) --end;
  if (end - first != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char a = line[first + i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}
}  // namespace

std::vector<std::string> TCurrentMessage::Headers(const std::string& name) const {
  std::vector<std::string> values;
  bool inMatch = false;
  for (const auto& line : HeaderLines) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      // A continuation line joins the last matching value. After a field of another name, or a
      // line without a colon, inMatch is false and the line is skipped.
      if (inMatch) values.back() += line;  // unfolding keeps the white space
      continue;
    }
    inMatch = false;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (FieldNameIs(line, colon, name)) {
      values.push_back(line.substr(colon + 1));
      inMatch = true;
    }
  }
  // Trimming comes after unfolding, so white space between joined lines stays inside the value.
  for (auto& v : values) v = TrimBlanks(v, kWhiteSpace);
  return values;
}

std::string TCurrentMessage::Header(const std::string& name) const {
  std::vector<std::string> v = Headers(name);
  return v.empty() ? std::string() : v.front();
}

bool TCurrentMessage::HasHeader(const std::string& name) const { return !Headers(name).empty(); }

std::string TCurrentMessage::DecodedHeader(const std::string& name) const {
  std::string raw = Header(name);
  if (raw.empty()) return raw;
  // GMime must be set up before its decoder is called.
  EnsureGMime();
  return TrimBlanks(TakeGString(g_mime_utils_header_decode_text(nullptr, raw.c_str())), kWhiteSpace);
}

void RefreshLocalTimeZone() {
  std::lock_guard<std::mutex> hold(gLocalZoneLock);
  if (gLocalZone) g_time_zone_unref(gLocalZone);
  gLocalZone = nullptr;
}

std::string TCurrentMessage::HeaderText() const {
  std::string text;
  for (const auto& l : HeaderLines) text += l + "\r\n";
  return text;
}

std::string TCurrentMessage::BodyText() const {
  std::string text;
  for (const auto& l : BodyLines) text += l + "\r\n";
  return text;
}

void TCurrentMessage::ParseHeader() {
  EnsureGMime();
  Subject = DecodedHeader("Subject");

  TMailAddresses from = ParseAddresses(Header("From"));
  Sender = from.empty() ? TMailAddress() : from.front();
  Recipients = ParseAddresses(Header("To"));
  CCList = ParseAddresses(Header("Cc"));
  ReplyTo = ParseAddresses(Header("Reply-To"));

  Date = 0;
  std::string rawDate = Header("Date");
  if (!rawDate.empty()) {
    if (GDateTime* dt = g_mime_utils_header_decode_date(rawDate.c_str())) {
      GTimeZone* zone = LocalZone();
      GDateTime* local = g_date_time_to_timezone(dt, zone);
      g_time_zone_unref(zone);
      if (local) {
        int y = 0, m = 0, d = 0;
        g_date_time_get_ymd(local, &y, &m, &d);
        const double seconds = g_date_time_get_hour(local) * 3600.0 + g_date_time_get_minute(local) * 60.0 +
                               g_date_time_get_second(local);
        // Days count from 1899-12-30, where DaysFromCivil gives -25569. So 1970-01-01 12:00 local
        // becomes 25569 + 43200 / 86400 = 25569.5.
        const long long days = DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30);
        Date = static_cast<double>(days) + seconds / 86400.0;
        g_date_time_unref(local);
      }
      g_date_time_unref(dt);
    }
  }

  MsgId = Header("Message-Id");
  // "Priority" is preferred over "X-Priority" when both are present.
  std::string prio = HasHeader("Priority") ? Header("Priority") : Header("X-Priority");
  Priority = ParsePriority(prio);
  ContentType = Header("Content-Type");
}
