#pragma once
// The program a rule's EXE action starts: split into program and arguments, the
// message's values put into the arguments, started directly (never through a shell).
#include <string>
#include <vector>

class TPopMain;
struct TRuleItem;
struct TMailItem;
struct TAccountItem;

// The program and its arguments of an EXE text, before placeholders are replaced.
struct TRuleCommand {
  std::string Program;
  std::vector<std::string> Arguments;
  bool OpenDocument = false;  // Program is a document to open with the desktop's handler
};

// Splits a parameter text: blanks separate arguments, a pair of double quotes groups
// blanks (and may join with text around it: a"b c"d is one argument); the quotes
// themselves are removed; "" gives an empty argument.
std::vector<std::string> SplitRuleArguments(const std::string& text);

// Splits an EXE text. With ".exe" (any case) the program runs up to and including
// it (quotes removed) and the rest, one character skipped and trimmed, are the
// parameters. Otherwise an existing file named by the whole text is run (when
// executable) or opened as a document; else the first argument is the program and
// the others its parameters.
TRuleCommand SplitRuleCommand(const std::string& exe);

// Replaces %ACCOUNT%, %ACCOUNTNUM%, %FROM%, %TO%, %SUBJECT%, %DATE%, %SIZE%,
// %MSGID%, %UID% and %MSGNUM% (case significant) in one argument. Inserted values
// are never searched again.
std::string ReplaceRulePlaceholders(const std::string& argument, const TAccountItem& acc, int accountNum,
                                    const TMailItem& item, int msgNum);

// Starts program with arguments without waiting; false when it cannot be started.
// Children that ended are reaped on later calls.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Starts the rule's program for message msgNum of account; failures are ignored.
void RunRuleProgram(TPopMain& main, const TRuleItem& rule, int account, int msgNum);
