#pragma once
// MsgKey: a message's identity across checks, the date number followed by the
// Message-Id. Stored in ".ids" files, so its form must not depend on the locale.
#include <string>

// The OLE date written as a floating-point number in its shortest general form with
// at most 15 significant digits. The decimal separator is always ".", so keys written
// under one locale still match after the locale changes.
std::string DateNumberText(double oleDate);

// DateNumberText(oleDate) followed directly by messageId.
std::string MakeMsgKey(double oleDate, const std::string& messageId);
