#pragma once
// The informational switches of the desktop program: --help and --version print and
// end the program before anything else happens (no settings file is read or written,
// no running instance is asked).
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The usage text of `tarnwell`.
std::string ProgramUsage();

// When the command line (without the program's path) asks for --help/-h or
// --version, prints the answer to out and returns the exit code (0); otherwise
// returns nothing and prints nothing.
std::optional<int> AnswerInfoSwitches(const std::vector<std::string>& params, std::ostream& out);
