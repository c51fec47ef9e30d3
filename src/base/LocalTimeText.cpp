/*
 * Turns OLE dates and the clock into locale text: ShortDateText moves an OLE date to a day count
 * from 1970, CivilFromDays turns it into year, month and day, and Format writes that through
 * strftime.
 */
#include "base/LocalTimeText.h"

#include <cmath>
#include <ctime>

namespace {
// Civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  // Counting from 0000-03-01 puts each leap day at the end of a year.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}

std::string Format(const char* format, const std::tm& tm) {
  char buf[128];
  // strftime returns 0 when the text does not fit, so the result is then empty.
  const size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}
}  // namespace

std::string ShortDateText(double oleDate) {
  // A non-finite or far-off date falls back to 1899-12-30.
  if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3.0e6) oleDate = 0;
  // 1899-12-30 is 25569 days before 1970-01-01.
  const long long days = static_cast<long long>(std::floor(oleDate)) - 25569;
  int y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = static_cast<int>(m) - 1;
  tm.tm_mday = static_cast<int>(d);
  return Format("%x", tm);
}

std::string NowDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return Format("%x %X", tm);
}
