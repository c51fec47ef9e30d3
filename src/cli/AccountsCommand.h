#pragma once
// tarnwell-cli import-accounts and accounts: importing the POP3 accounts of Thunderbird
// and Evolution into a data folder, and listing the accounts of a data folder.
//   tarnwell-cli import-accounts [--from thunderbird|evolution|all] [--profile DIR]
//                                [--default-only] [DATAFOLDER]
//   tarnwell-cli accounts [--json] [DATAFOLDER]
#include <iosfwd>
#include <string>
#include <vector>

// The arguments after the command's name; the exit code (0 done, 1 failed, 2 wrong
// arguments). Importing prints one line per account imported or skipped; a source that
// cannot be read is an error and nothing is written.
int ImportAccountsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int AccountsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of both commands.
extern const char* const ImportAccountsUsage;
extern const char* const AccountsUsage;
