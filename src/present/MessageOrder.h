#pragma once
// Comparisons behind the message list's sort orders. Pure functions over texts,
// so the order can be decided and tested without any widget.
#include <cstdint>
#include <string>

#include "base/TextUtils.h"

// Removes one reply or forward prefix: when the first ':' is the 3rd or 4th
// character, everything up to and including the character after it goes
// ("Re: Offer" and "Fwd: Offer" give "Offer"); otherwise the text is unchanged.
std::string StripReplyPrefix(const std::string& text);

// All decimal digits of text joined and read as one number ("12 KB" gives 12;
// a minus sign is ignored). Saturates at the largest uint64 value.
uint64_t DigitValue(const std::string& text);

// The digits of text as a canonical decimal string without leading zeros
// ("0" when there are none); compares exactly however long the number is.
std::string DigitKey(const std::string& text);

// 0 when both digit values are equal, +1 when a's is larger, -1 otherwise.
int CompareDigitValues(const std::string& a, const std::string& b);
int CompareDigitKeys(const std::string& a, const std::string& b);

// Reads a date text as the list shows it (the locale's short date, optionally
// followed by a time "HH:mm" or "HH:mm:ss"; ISO and day-first dates are read
// too) into an OLE date (days since 1899-12-30). False when unreadable.
bool ParseDateText(const std::string& text, double& oleDate);

// The current local moment as an OLE date.
double NowOleDate();

// Orders two date texts; a text that cannot be read counts as now.
int CompareDateTexts(const std::string& a, const std::string& b, double now);
int CompareDateTexts(const std::string& a, const std::string& b);
