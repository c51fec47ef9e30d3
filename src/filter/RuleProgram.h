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

// Splits an EXE text with SplitCommandLine into the program and the parameter
// text, and the parameter text with SplitArguments (blanks separate, double quotes
// group). A program that is an existing file without execute permission is a
// document: it is opened with the desktop's handler, without arguments.
TRuleCommand SplitRuleCommand(const std::string& exe);

// Replaces %ACCOUNT%, %ACCOUNTNUM%, %FROM%, %TO%, %SUBJECT%, %DATE%, %SIZE%,
// %MSGID%, %UID% and %MSGNUM% (case significant) in one argument. Inserted values
// are never searched again.
std::string ReplaceRulePlaceholders(const std::string& argument, const TAccountItem& acc, int accountNum,
                                    const TMailItem& item, int msgNum);

// Starts program with arguments without waiting (through RunProgramArgs: detached,
// default signals, no inherited descriptors); false when it cannot be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program of a rule's EXE text for message msgNum of account; failures
// are ignored.
void RunRuleProgram(TPopMain& main, const std::string& exe, int account, int msgNum);
// The same with the rule's EXE.
void RunRuleProgram(TPopMain& main, const TRuleItem& rule, int account, int msgNum);
