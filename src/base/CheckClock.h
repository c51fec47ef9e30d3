#pragma once
// The wall clock of checks and of the scheduler, and the texts made from its times. The
// clock itself belongs to the application state (TPopMain::Clock): tests and benchmarks
// set it there to decide quiet hours and status times without waiting for real time.
#include <chrono>
#include <functional>
#include <string>

using TCheckClock = std::function<std::chrono::system_clock::time_point()>;

// The time of clock; the system clock's when it is empty.
std::chrono::system_clock::time_point TimeOf(const TCheckClock& clock);
// Seconds after local midnight of t (0 .. 86399).
int TimeOfDay(std::chrono::system_clock::time_point t);
// The local date and time of t in the locale's short date format and "HH:MM" (ISO
// "yyyy-mm-dd HH:MM" under the C locale).
std::string DateTimeText(std::chrono::system_clock::time_point t);
// An OLE date value (days since 1899-12-30, local time) as short date and time text;
// empty for a value outside any sensible date.
std::string OleDateTimeText(double oleDate);
// The local time of t as an OLE date value.
double OleDateOf(std::chrono::system_clock::time_point t);
