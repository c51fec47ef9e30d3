/*
 * Turns the message list's subject, size and date texts into values that compare consistently.
 * Subjects lose one short reply prefix. Sizes compare by their digits, either as a saturating
 * uint64 or as a canonical digit string compared length first. Dates are read first through the
 * locale's strptime forms and then by a fixed ISO or day-first reader, and become OLE dates (whole
 * days plus the time of day as a fraction) through DaysFromCivil. CompareDateTexts falls back to a
 * given "now" for texts that cannot be read.
 */
#include "present/MessageOrder.h"

#include <cctype>
#include <ctime>
#include <limits>

std::string StripReplyPrefix(const std::string& text) {
  const size_t colon = text.find(':');
  // Positions count from 1 in the rule: the 3rd or 4th character is index 2 or 3.
  if (colon == 2 || colon == 3) return text.substr(std::min(text.size(), colon + 2));
  return text;
}

uint64_t DigitValue(const std::string& text) {
  uint64_t value = 0;
  constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
  for (unsigned char c : text) {
    // Non-digits are skipped anywhere in the text, so "1.5 MB" gives 15.
    if (c < '0' || c > '9') continue;
    const uint64_t digit = c - '0';
    // This is value * 10 + digit > max, rearranged so nothing overflows. At value
    // 1844674407370955161 a digit 5 still fits exactly (giving max), while a 6 saturates.
    if (value > (max - digit) / 10) return max;
    value = value * 10 + digit;
  }
  return value;
}

std::string DigitKey(const std::string& text) {
  std::string key;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    // Zeros are dropped while the key is still empty: "0042" gives "42" and "000" gives "0".
    if (key.empty() && c == '0') continue;
    key.push_back(c);
  }
  return key.empty() ? std::string("0") : key;
}

int CompareDigitKeys(const std::string& a, const std::string& b) {
  // Without leading zeros, a longer key is the larger number ("100" beats "99"), and keys of equal
  // length compare digit by digit as strings.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  const int c = a.compare(b);
  return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

int CompareDigitValues(const std::string& a, const std::string& b) {
  return CompareDigitKeys(DigitKey(a), DigitKey(b));
}

namespace {

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  // The year is counted from March, so the leap day comes last and January and February belong to
  // the year before.
  y -= m <= 2;
  // For negative years the division rounds down rather than toward zero.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080. Then 584388 +
  // 135080 - 719468 is 0, and adding 25569 gives the OLE day.
  return era * 146097 + static_cast<long>(doe) - 719468 + 25569;  // 1970-01-01 is OLE 25569
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year and 1900 is not.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// Reads an unsigned number of 1 to maxDigits digits at pos.
bool ReadNumber(const std::string& s, size_t& pos, int maxDigits, int& value) {
  size_t start = pos;
  value = 0;
  // Reading stops after maxDigits, so in "20245-01-01" the year reads as 2024 and the following
  // "5" then fails the separator check.
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) &&
         pos - start < static_cast<size_t>(maxDigits)) {
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  return pos > start;
}

bool IsDateSeparator(char c) { return c == '/' || c == '.' || c == '-'; }

}  // namespace

namespace {
// The locale's own date forms, as the program writes dates with strftime.
bool ParseLocaleDate(const std::string& text, double& oleDate) {
  // The longest form is tried first: "%x" alone would stop before the time, and the leftover text
  // would reject the date.
  static const char* const formats[] = {"%x %H:%M:%S", "%x %H:%M", "%x"};
  for (const char* format : formats) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), format, &tm);
    if (!end) continue;
    while (*end == ' ') ++end;
    if (*end) continue;
    const int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
    // The day is checked against the real month length, so a date such as February 31 is rejected
    // instead of rolling into March.
    if (month < 1 || month > 12 || tm.tm_mday < 1 || tm.tm_mday > DaysInMonth(year, month)) continue;
    oleDate = static_cast<double>(DaysFromCivil(year, month, tm.tm_mday)) +
              (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
    return true;
  }
  return false;
}
}  // namespace

bool ParseDateText(const std::string& text, double& oleDate) {
  if (ParseLocaleDate(text, oleDate)) return true;
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  int a = 0, b = 0, c = 0;
  const size_t firstStart = pos;
  // A first field of four digits marks an ISO date, and anything shorter is read as the day.
  if (!ReadNumber(text, pos, 4, a)) return false;
  const size_t firstLen = pos - firstStart;
  if (pos >= text.size() || !IsDateSeparator(text[pos])) return false;
  const char sep = text[pos++];
  if (!ReadNumber(text, pos, 2, b)) return false;
  // The second separator must match the first, so "05.03-2024" fails.
  if (pos >= text.size() || text[pos] != sep) return false;
  ++pos;
  const size_t thirdStart = pos;
  if (!ReadNumber(text, pos, 4, c)) return false;
  const size_t thirdLen = pos - thirdStart;
  int year, month, day;
  if (firstLen == 4) {  // ISO: year first
    year = a;
    month = b;
    day = c;
  } else {  // day first, as the program writes dates
    day = a;
    month = b;
    year = c;
    // Two-digit years split at 50: "5.3.24" is 2024 and "5.3.99" is 1999. A three-digit year
    // fails.
    if (thirdLen <= 2)
      year += year < 50 ? 2000 : 1900;
    else if (thirdLen != 4)
      return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int hour = 0, minute = 0, second = 0;
  // A 'T' or spaces may introduce the time; when nothing follows them, the time is midnight.
  if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
    if (pos < text.size()) {
      if (!ReadNumber(text, pos, 2, hour) || pos >= text.size() || text[pos] != ':') return false;
      ++pos;
      if (!ReadNumber(text, pos, 2, minute)) return false;
      if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!ReadNumber(text, pos, 2, second)) return false;
      }
      // Example: "14:30" adds 52200 / 86400, about 0.6042, to the day.
      if (hour > 23 || minute > 59 || second > 59) return false;
    }
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos != text.size()) return false;
  oleDate =
      static_cast<double>(DaysFromCivil(year, month, day)) + (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

double NowOleDate() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<double>(DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

int CompareDateTexts(const std::string& a, const std::string& b, double now) {
  double da = now, db = now;
  // Two unreadable texts compare equal, and an unreadable text sorts as the current moment, after
  // every past date.
  if (!ParseDateText(a, da)) da = now;
  if (!ParseDateText(b, db)) db = now;
  if (da == db) return 0;
  return da < db ? -1 : 1;
}

int CompareDateTexts(const std::string& a, const std::string& b) {
  // Each call reads the clock anew; a sort that compares many pairs should pass one "now" so that
  // all unreadable texts share a key.
  return CompareDateTexts(a, b, NowOleDate());
}
