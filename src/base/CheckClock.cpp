/*
 * Turns clock readings into local times of day and into display texts, going through OLE date
 * values. OleDateOf converts a time point to local days since 1899-12-30, and OleDateTimeText
 * splits such a value back into a civil date and minutes to print it; DateTimeText is the two
 * chained.
 */
#include "base/CheckClock.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::tm LocalTm(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

// Civil date of a day count from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  // era is floored, not truncated, so a negative count (a date before 1970) still leaves doe
  // between 0 and 146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

std::chrono::system_clock::time_point TimeOf(const TCheckClock& clock) {
  return clock ? clock() : std::chrono::system_clock::now();
}

int TimeOfDay(std::chrono::system_clock::time_point t) {
  std::tm tm = LocalTm(t);
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string OleDateTimeText(double oleDate) {
  // NaN, infinity and values beyond 3e6 days in either direction yield empty text.
  if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3e6) return {};
  double days = std::floor(oleDate);
  long long seconds = std::llround((oleDate - days) * 86400.0);
  // Rounding can reach a full day: 25569.999999 gives 86400 seconds, which carries into the next
  // day as 00:00.
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  int y = 0, m = 0, d = 0;
  // 25569 is the OLE day of 1970-01-01, so 25569.5 becomes day 0 and prints as 1970-01-01 12:00.
  CivilFromDays(static_cast<long long>(days) - 25569, y, m, d);
  char buf[80];
  const char* lcTime = std::setlocale(LC_TIME, nullptr);
  if (!lcTime || std::strcmp(lcTime, "C") == 0 || std::strcmp(lcTime, "POSIX") == 0) {
    // The C locale's own date form has a two-digit year; use the ISO form instead.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", y, m, d, static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60));
    return buf;
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  const size_t n = std::strftime(buf, sizeof buf, "%x %H:%M", &tm);
  return std::string(buf, n);
}

double OleDateOf(std::chrono::system_clock::time_point t) {
  std::tm tm = LocalTm(t);
  std::tm asUtc = tm;
  // timegm reads the local broken-down time as if it were UTC, which gives wall-clock seconds with
  // no zone offset, so the OLE value carries local time.
  const double wall = static_cast<double>(timegm(&asUtc));  // local wall clock as seconds
  return wall / 86400.0 + 25569.0;
}

std::string DateTimeText(std::chrono::system_clock::time_point t) { return OleDateTimeText(OleDateOf(t)); }
