#pragma once
// The junk archive: a TJunkEntry per archived message in the account's JunkList and
// a text file with the message's whole text in the folder "Junk" of the program folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/JunkEntry.h"

class TPopMain;
class TNewFile;
class TCurrentMessage;
struct TMailItem;
struct TArchiveCopy;

// Longest name the file system takes, in bytes.
inline constexpr size_t kMaxJunkFileName = 255;

// Base of an archive file name: subject, " - ", address, " (", date, ")" without the
// characters \ / ? * : " < > | and with control characters turned into blanks.
std::string JunkBaseName(const std::string& subject, const std::string& address, const std::string& dateText);

// The base of the archive file name of a parsed message.
std::string JunkBaseOf(const TCurrentMessage& message);

// The names of base in the order they are tried: base + ".txt" (i = 0), then
// base + " 0.txt", base + " 1.txt", ... The base is shortened (at a UTF-8 character
// boundary) so that the name fits in limit bytes and still ends with ".txt".
std::string JunkFileNameOf(const std::string& base, long i, size_t limit = kMaxJunkFileName);
// The longest name the file system of folder takes (at most kMaxJunkFileName).
size_t JunkNameLimit(const std::string& folder);
// The first name of base that no file in folder holds and taken (when given) refuses.
std::string UniqueJunkFileName(const std::string& folder, const std::string& base,
                               const std::function<bool(const std::string&)>& taken = {});
// True when a junk entry of any account names the archive file name.
bool JunkNameHeld(const TPopMain& main, const std::string& name);
// A name inside the junk folder, never a path that leads out of it.
bool SafeJunkName(const std::string& name);

// Creates the junk entry of the message being filtered (parsed as message, listed as
// item), puts it at the front of the account's JunkList and returns a copy. Its
// archive file name is reserved: the first name of its base that neither a file of
// the junk folder nor an entry of any account holds, so a second message of the
// same subject, sender and day gets the next name even before either file exists.
TJunkEntry CreateJunkEntry(TPopMain& main, int account, const TCurrentMessage& message,
                           const TMailItem& item);

// Creates the junk folder when it is missing. Throws std::runtime_error on failure.
void EnsureJunkFolder(TPopMain& main);

// Writes lines (each followed by CR LF) to the archive file of entry, replacing it.
// Throws std::runtime_error when the folder or file cannot be written.
// Takes the entry that CreateJunkEntry put in front of the account's junk list off again.
void RemoveJunkEntry(TPopMain& main, int account, const std::string& fileName);

void WriteJunkFile(TPopMain& main, const TJunkEntry& entry, const std::vector<std::string>& lines);

// Writes text, the message as the server sent it (its lines each ending with CR LF),
// as the archive file of copy: the bytes unchanged, a final line end when the text
// lacks one, then the "." line. The copy must agree with the size the server listed
// (a copy that ends early is refused), and it goes to disk flushed under a name no
// file holds: the reserved name, or the next free one of its base when a file took it
// meanwhile (the junk entry of the account then follows the new name). On success the
// copy is Written with its name and size and the result is empty; otherwise nothing
// is left in the folder and the result says why. Never throws.
std::string StoreJunkCopy(TPopMain& main, int account, TArchiveCopy& copy, const std::string& text);

// StoreJunkCopy for a message that arrives in pieces: each piece goes on to a private
// temporary file of the junk folder in large writes, so the message is never whole in
// memory; Finish then stores it exactly as StoreJunkCopy stores the same text. Write
// never throws (a failure is remembered for Finish); a writer not finished leaves
// nothing behind.
class TJunkCopyWriter {
 public:
  explicit TJunkCopyWriter(TPopMain& main);
  ~TJunkCopyWriter();
  TJunkCopyWriter(const TJunkCopyWriter&) = delete;
  TJunkCopyWriter& operator=(const TJunkCopyWriter&) = delete;

  void Write(std::string_view piece);
  // Stores what was written as the copy of account's message (see StoreJunkCopy).
  std::string Finish(int account, TArchiveCopy& copy);

 private:
  bool Flush();

  TPopMain& FMain;
  std::unique_ptr<TNewFile> FFile;
  std::string FPending;  // written, not yet handed to the file
  int64_t FBytes = 0;    // the message's bytes written so far
  char FLast = 0;        // its last byte
  std::string FWhy;      // why the file could not be written
};

// Fetches message msgNum whole through the account's open connection and stores it as
// copy (StoreJunkCopy). Returns an empty text when the copy is written; otherwise
// the reason. An error that closed the connection passes on after the fetch (the
// check cannot go on without it).
std::string ArchiveMessage(TPopMain& main, int account, int msgNum, TArchiveCopy& copy);

// Splits text into lines at CR LF, LF or CR; a final line break ends the last line.
std::vector<std::string> SplitLines(const std::string& text);
