#pragma once
// Text functions shared by checking, filtering and the windows. Texts are UTF-8;
// letters are compared without case only for a to z.
#include <cstdint>
#include <string>
#include <vector>

// The characters before the first occurrence of separator; the whole text when
// it does not occur (or is empty).
std::string TextBefore(const std::string& text, const std::string& separator);
// The characters after the first occurrence of separator; empty when it does not
// occur (or is empty).
std::string TextAfter(const std::string& text, const std::string& separator);

// Matches text against a mask where "*" stands for any run of characters and "?"
// for one character; a to z match without case. An empty text matches "*".
bool WildcardMatch(const std::string& text, const std::string& mask);

// Removes empty lines: CR LF CR LF becomes CR LF until none is left, then CR CR
// becomes CR and LF LF becomes LF, each until none is left.
std::string RemoveBlankLines(const std::string& text);

// Each byte of text found in chars becomes "%" and two upper-case hex digits.
std::string PercentEncode(const std::string& text, const std::string& chars);
// Each byte of text found in chars becomes replacement.
std::string ReplaceCharSet(const std::string& text, const std::string& chars, char replacement);

// The lines of a text split at LF, each without a CR before its LF; a final
// line end adds no empty line.
std::vector<std::string> SplitAtLineFeeds(const std::string& text);

// The content of the first element of a one-line XML text: what follows the first
// ">" up to the next "<"; empty when no "<" follows.
std::string ExtractTagText(const std::string& text);

// True when value occurs in values at an index from 0 to highIndex (indexes
// beyond the array are not read).
bool IntInArray(const std::vector<int32_t>& values, int highIndex, int32_t value);

// A command line split into the program and its parameter text.
struct TCommandLine {
  std::string Program;
  std::string Parameters;
};

// Splits a command line. With ".EXE" in it (any case): the program is everything
// up to and including "EXE" with double quotes removed, the parameters start two
// characters after it, trimmed of blanks. Without: a quoted program is the text
// between the quotes; an unquoted line that names an existing file is the program
// as a whole; otherwise the line splits at its first blank.
TCommandLine SplitCommandLine(const std::string& commandLine);

// Splits a parameter text into arguments: blanks separate them, double quotes
// group blanks into one argument and are removed.
std::vector<std::string> SplitArguments(const std::string& parameters);

// Expands environment variable references written %NAME%, $NAME or ${NAME};
// references to unset variables stay as written.
std::string ExpandEnvironment(const std::string& text);
