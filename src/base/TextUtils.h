#pragma once
// Text functions shared by checking, filtering and the windows. Texts are UTF-8;
// letters are compared without case only for a to z.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The characters std::isspace finds in the C locale: blank, tab, LF, VT, FF, CR.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without the characters of chars at its start and end: by default
// blanks only; callers pass " \t" for blanks and tabs, kWhiteSpace for all white
// space. This is the one trimming helper.
std::string TrimBlanks(const std::string& text, std::string_view chars = " ");

// Compares two texts with a to z folded to upper case and every other byte
// compared by its unsigned value: negative, zero or positive. UTF-8 letters
// beyond ASCII are not folded. This is the one case-insensitive comparison;
// the helpers below are its shortcuts.
int CompareIgnoreCase(const std::string& a, const std::string& b);
// True when CompareIgnoreCase finds both texts equal.
inline bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}
// True when what occurs in text, a to z compared without case.
bool ContainsIgnoreCase(const std::string& text, const std::string& what);
// a to z folded to upper case, every other byte unchanged: the key under which
// texts that SameText finds equal are stored once.
std::string FoldAscii(const std::string& text);

// The characters before the first occurrence of separator; the whole text when
// it does not occur (or is empty).
std::string TextBefore(const std::string& text, const std::string& separator);

// Matches text against a mask where "*" stands for any run of characters and "?"
// for one character; a to z match without case. An empty text matches "*".
// A character is a valid UTF-8 sequence or, failing that, one byte.
bool WildcardMatch(const std::string& text, const std::string& mask);

// The text with its control characters (C0, DEL and the C1 range written as UTF-8)
// shown as "\xNN": for texts from outside (a server's answer, a header) that are
// printed on a terminal or shown, so they cannot move the cursor or retitle anything.
std::string EscapeControls(const std::string& text);

// The lines of a text split at LF, each without a CR before its LF; a final
// line end adds no empty line.
std::vector<std::string> SplitAtLineFeeds(const std::string& text);
// The lines of a text file: ended by CR LF, LF or a lone CR, without a leading UTF-8
// byte-order mark.
std::vector<std::string> SplitTextFileLines(const std::string& text);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);
// A line of a text file as UTF-8: unchanged when it is valid UTF-8, otherwise read as
// Windows-1252 (the files of programs from Windows), every byte one character.
std::string Utf8OrWindows1252(const std::string& line);
// Appends the code point cp (at most U+10FFFF) to out in UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

// The content of the first element of a one-line XML text: what follows the first
// ">" up to the next "<"; empty when no "<" follows.
std::string ExtractTagText(const std::string& text);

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
