#pragma once
// The wall clock of checks and of the scheduler. Tests and benchmarks replace it to
// decide quiet hours and status times without waiting for real time to pass.
#include <chrono>
#include <functional>
#include <string>

using TCheckClock = std::function<std::chrono::system_clock::time_point()>;

// Replaces the clock; an empty function restores the system clock.
void SetCheckClock(TCheckClock clock);
// The current time of the clock.
std::chrono::system_clock::time_point CheckNow();
// Seconds after local midnight of the clock's current time (0 .. 86399).
int CheckTimeOfDay();
// The clock's current local date and time in the locale's short date format and
// "HH:MM" (ISO "yyyy-mm-dd HH:MM" under the C locale).
std::string NowText();
// An OLE date value (days since 1899-12-30, local time) as short date and time text;
// empty for a value outside any sensible date.
std::string OleDateTimeText(double oleDate);
// The clock's current local time as an OLE date value.
double OleNow();
