#pragma once
// How many challenges go out: at most one a day to a sender address, kept in the file
// "Challenged.txt" beside the junk data, and at most the account's ChallengeLimit in one
// check. A forged sender that keeps sending can so draw one challenge a day at most.
#include <string>

class TPopMain;

// The file's text after a challenge to address today (a "YYYY-MM-DD" date): lines of
// other days are dropped. False, with text unchanged, when address (compared ignoring
// case) was challenged today already.
bool TakeChallengeDay(std::string& text, const std::string& address, const std::string& today);

// The day of main's clock as "YYYY-MM-DD", in local time.
std::string ChallengeDay(const TPopMain& main);
// The challenge file of main's program folder.
std::string ChallengeDayFileName(const TPopMain& main);

// Records a challenge to address today in the file, under the folder's "files" lock (the
// window and tarnwell-cli may share it). False with why set when address had one today
// already, or the file cannot be written (then no challenge goes out either).
bool RecordChallengeToday(TPopMain& main, const std::string& address, std::string& why);
