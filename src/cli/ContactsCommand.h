#pragma once
// tarnwell-cli import-contacts: the addresses of vCard files and Thunderbird address
// books onto the allow list (or the block list), saved as the lists page saves them.
//   tarnwell-cli import-contacts [--vcard FILE]... [--thunderbird[=PROFILE_DIR]] [--block] [DATAFOLDER]
#include <iosfwd>
#include <string>
#include <vector>

// Runs the command with the arguments after "import-contacts"; the exit code (0 saved,
// 1 a source or the lists could not be read or written and nothing was saved, 2 wrong
// arguments).
int ContactsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage line of the command.
extern const char* const ContactsUsage;
