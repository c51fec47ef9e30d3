#pragma once
// TImapClient: the IMAP4rev1 wire protocol (RFC 3501) over a TMailStream: tagged
// commands, which may go out ahead of the answers to earlier ones, and responses read
// whole, counted literals ("{n}" and "{n+}") included, into values. What the
// commands mean is the business of TPluginIMAP; this class only speaks the syntax.
//
// Everything the server sends is untrusted: numbers are parsed with range checks, a
// literal is read byte for byte (whatever bytes it holds) and bounded by
// MaxLiteralBytes, and a response that does not parse raises EConnectionError.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/MailStream.h"

// One value of a response: an atom (NIL, numbers and flags included), a string
// (quoted or literal) or a parenthesised list.
struct TImapValue {
  enum class TKind { Atom, String, List };
  TKind Kind = TKind::Atom;
  std::string Text;               // Atom, String
  std::vector<TImapValue> Items;  // List

  bool IsAtom(const char* word) const;  // an atom spelt word, case ignored
  bool IsNil() const { return IsAtom("NIL"); }
  // The value as a string: an atom's or string's text; NIL and lists give "".
  const std::string& AsText() const;
};

struct TImapResponse {
  // "*" untagged, "+" a continuation request, else the tag of the command it ends.
  std::string Tag;
  // The first word after the tag, upper case ("OK", "NO", "BAD", "BYE", "PREAUTH",
  // "CAPABILITY", "LIST", "SEARCH", "ESEARCH", "FLAGS"...); for "* n WORD" the word, with
  // Number set to n ("EXISTS", "EXPUNGE", "FETCH", "RECENT").
  std::string Word;
  int64_t Number = -1;
  // Status responses (OK, NO, BAD, BYE, PREAUTH) and continuations: the response code
  // in brackets, without them ("CAPABILITY IMAP4rev1 ...", "UIDVALIDITY 7"), and the
  // human-readable text after it.
  std::string Code;
  std::string Text;
  // Every other response: the values after Word (for FETCH, its one list).
  std::vector<TImapValue> Values;

  bool Tagged() const { return Tag != "*" && Tag != "+"; }
  bool Ok() const { return Word == "OK"; }
};

// One argument of a command.
struct TImapArg {
  std::string Text;
  bool Raw = false;  // written as it is (atoms, numbers, sets, lists); else a string
};
inline TImapArg ImapAtom(std::string text) { return {std::move(text), true}; }
inline TImapArg ImapString(std::string text) { return {std::move(text), false}; }

class TImapClient {
 public:
  explicit TImapClient(std::unique_ptr<TMailStream> Stream);

  TMailStream& Stream() { return *FStream; }

  // The server takes literals without waiting for "+" (LITERAL+ or LITERAL-).
  bool LiteralPlus = false;
  // LITERAL- only: the largest such literal.
  int64_t LiteralPlusLimit = INT64_MAX;

  // Sends a command: a new tag, the words of Args separated by blanks. A string is
  // sent quoted when it can be, else as a literal; a literal the server must accept
  // first ("{n}" without LITERAL+) is sent once its "+" arrives, and what arrives
  // before that is kept for ReadResponse. Returns the tag. A string with a NUL in it
  // cannot be sent at all and raises.
  std::string Send(const std::vector<TImapArg>& Args);
  // Reads the next response (those kept by Send first).
  TImapResponse ReadResponse();
  // Reads responses up to the tagged one of Tag and returns it; every untagged one is
  // handed to Untagged (may be empty) on the way.
  TImapResponse WaitFor(const std::string& Tag, const std::function<void(TImapResponse&)>& Untagged = {});
  // Send + WaitFor; a tagged answer other than OK raises EConnectionError (ServerError)
  // with What and the server's text.
  TImapResponse Run(const std::vector<TImapArg>& Args, const std::function<void(TImapResponse&)>& Untagged,
                    const std::string& What);

  // Gets every command sent ("C: ...", LOGIN and AUTHENTICATE masked) and the first
  // line of every response ("S: ..."), literals left out.
  std::function<void(const std::string&)> OnTranscript;
  // Gets the bytes of a literal read so far while a large one arrives.
  std::function<void(int64_t)> Progress;

  // Largest literal accepted, in bytes (a runaway server must not exhaust memory).
  int64_t MaxLiteralBytes = int64_t{512} * 1024 * 1024;

 private:
  class TParser;
  std::string NextTag();
  TImapResponse Parse();
  void Show(const std::string& Line);

  std::unique_ptr<TMailStream> FStream;
  uint64_t FTagCounter = 0;
  std::deque<TImapResponse> FKept;
};

// The capabilities of a CAPABILITY response or response code, upper case.
std::set<std::string> ImapCapabilities(const std::string& Words);
// True when the text can go as a quoted string (7-bit, no CR, LF or NUL).
bool ImapQuotable(const std::string& Text);
// The text as a quoted string, '"' and '\' escaped.
std::string ImapQuoted(const std::string& Text);

// Mailbox names on the wire are modified UTF-7 (RFC 3501 5.1.3). Encode takes UTF-8;
// Decode gives UTF-8, and a name that is not valid modified UTF-7 comes back as it is.
std::string ImapEncodeMailbox(const std::string& Utf8);
std::string ImapDecodeMailbox(const std::string& Wire);

// A sequence set of UIDs ("3:5,9"), runs of consecutive numbers joined.
std::string ImapUidSet(const std::vector<uint32_t>& Uids);
// Parses a sequence set of plain numbers ("1:3,7"; no "*") into its numbers, in
// ascending order; false when it is not one or holds more than Limit numbers.
bool ImapParseSet(const std::string& Set, std::vector<uint32_t>& Numbers, size_t Limit = 10000000);
// A whole unsigned decimal number of at most 32 bits.
bool ImapNumber(const std::string& Text, uint32_t& Value);
