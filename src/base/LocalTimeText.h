#pragma once
// Dates and times as the user's locale writes them, for file names and the rule log.
#include <string>

// The calendar date of an OLE date (days since 1899-12-30, local time) in the
// locale's short date form.
std::string ShortDateText(double oleDate);
// The current local date and time in the locale's short date form, a blank and the
// time.
std::string NowDateTimeText();
