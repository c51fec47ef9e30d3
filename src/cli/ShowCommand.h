#pragma once
// tarnwell-cli show: one message fetched from the server through the preview's
// own code, or an archived junk file, printed as the preview window shows it.
//   tarnwell-cli show [DATAFOLDER] --account N --msg M [--raw] [--parts] [--save-parts DIR]
//   tarnwell-cli show --junk FILE [--raw] [--parts] [--save-parts DIR]
#include <iosfwd>
#include <string>
#include <vector>

// Runs the command with the arguments after "show"; the exit code (0 shown,
// 1 failed, 2 wrong arguments). terminal: out is a terminal, so --raw blanks the
// control characters of the text instead of passing it on byte for byte.
int ShowCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);

// The usage lines of the command.
extern const char* const ShowUsage;
