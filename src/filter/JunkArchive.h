#pragma once
// The junk archive: a TJunkEntry per archived message in the account's JunkList and
// a text file with the message's whole text in the folder "Junk" of the program folder.
#include <string>
#include <vector>

#include "model/JunkEntry.h"

class TPopMain;
class TCurrentMessage;
struct TMailItem;

// Longest name the file system takes, in bytes.
inline constexpr size_t kMaxJunkFileName = 255;

// Base of an archive file name: subject, " - ", address, " (", date, ")" without the
// characters \ / ? * : " < > | and with control characters turned into blanks.
std::string JunkBaseName(const std::string& subject, const std::string& address, const std::string& dateText);

// The first free name in folder: base + ".txt", then base + " 0.txt", " 1.txt", ...
// The base is shortened (at a UTF-8 character boundary) so that every name fits in
// kMaxJunkFileName bytes and still ends with ".txt".
std::string UniqueJunkFileName(const std::string& folder, const std::string& base);
// A name inside the junk folder, never a path that leads out of it.
bool SafeJunkName(const std::string& name);

// Creates the junk entry of the message being filtered (parsed as message, listed as
// item) with its archive file name, puts it at the front of the account's JunkList
// and returns a copy.
TJunkEntry CreateJunkEntry(TPopMain& main, int account, const TCurrentMessage& message, const TMailItem& item);

// Creates the junk folder when it is missing. Throws std::runtime_error on failure.
void EnsureJunkFolder(TPopMain& main);

// Writes lines (each followed by CR LF) to the archive file of entry, replacing it.
// Throws std::runtime_error when the folder or file cannot be written.
// Takes the entry that CreateJunkEntry put in front of the account's junk list off again.
void RemoveJunkEntry(TPopMain& main, int account, const std::string& fileName);

void WriteJunkFile(TPopMain& main, const TJunkEntry& entry, const std::vector<std::string>& lines);

// Fetches message msgNum whole through the account's open connection and writes it,
// followed by a "." line, to entry's archive file. Returns an empty text when the
// archive copy is complete and written. Otherwise nothing is written and the result
// says why: the server refused or sent no message, or an error (also a failed write)
// broke the fetch. An error that closed the connection passes on after the fetch (the
// check cannot go on without it).
std::string ArchiveMessage(TPopMain& main, int account, int msgNum, const TJunkEntry& entry);

// Splits text into lines at CR LF, LF or CR; a final line break ends the last line.
std::vector<std::string> SplitLines(const std::string& text);
