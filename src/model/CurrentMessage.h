#pragma once
// TCurrentMessage: the parsed header (and, when fetched, body lines) of the message
// being processed during an account check. One object is reused for every message.
#include <string>
#include <vector>

// One RFC 5322 mailbox: display name (decoded) and bare address.
struct TMailAddress {
  std::string Name;
  std::string Address;
  // Mailbox form: "Name <address>", or the bare address when there is no name.
  std::string Text() const;
};

using TMailAddresses = std::vector<TMailAddress>;

// Mailbox forms of the entries joined with ", ".
std::string JoinAddresses(const TMailAddresses& list);

// Reads a mailbox in its plainest form without the full address parser: "local@domain",
// "<local@domain>" or "Plain Words <local@domain>" (ASCII letters and digits, one space
// apart). These are most of the headers a check reads, and the full parser reads them
// the same way. False for anything else (quotes, comments, encoded words, lists, groups,
// other characters), which goes to the full parser.
bool ParsePlainMailbox(const std::string& text, TMailAddress& out);

// Message dates are turned into the local time zone as it was last read: reading it
// costs file look-ups, so it is read once and again only after this call (a check
// calls it as it starts, so a zone changed since the last check is seen).
void RefreshLocalTimeZone();

class TCurrentMessage {
 public:
  // ---- raw text as fetched ----
  std::vector<std::string> HeaderLines;  // header lines as received (folded lines kept apart)
  std::vector<std::string> BodyLines;    // body lines; empty unless body text was fetched

  // ---- fields parsed from the header by ParseHeader ----
  std::string Subject;        // RFC 2047 decoded, UTF-8
  TMailAddress Sender;        // first mailbox of "From"
  TMailAddresses Recipients;  // "To"
  TMailAddresses CCList;      // "Cc"
  TMailAddresses ReplyTo;     // "Reply-To"
  double Date = 0;            // local time as OLE date (days since 1899-12-30); 0 unknown
  std::string MsgId;          // "Message-Id" value as written
  int Priority = 2;           // 0 highest .. 4 lowest; -1 for a priority header of 0
  std::string ContentType;    // "Content-Type" value as written

  // Empties every field.
  void Clear();
  // Loads fetched text. withBody: text up to the first empty line is the header and
  // the rest the body; otherwise everything is header and blank lines are dropped.
  void LoadText(const std::string& text, bool withBody);
  // Parses the fields above from HeaderLines (GMime decoding). Lenient: malformed
  // values give empty fields or 0 dates; throws std::runtime_error only when the
  // header cannot be parsed at all.
  void ParseHeader();

  // Value of the first header called name (case-insensitive), unfolded, as received
  // (encoded words not decoded); empty when there is none.
  std::string Header(const std::string& name) const;
  // Same, with RFC 2047 encoded words decoded to UTF-8.
  std::string DecodedHeader(const std::string& name) const;
  // Values of every header called name, in order, unfolded, as received.
  std::vector<std::string> Headers(const std::string& name) const;
  // True when a header called name is present.
  bool HasHeader(const std::string& name) const;

  // All header lines, each followed by CR LF.
  std::string HeaderText() const;
  // All body lines, each followed by CR LF; empty when no body was fetched.
  std::string BodyText() const;
  // Sender in mailbox form.
  std::string SenderText() const { return Sender.Text(); }
  // Cc list in mailbox form joined with ", ".
  std::string CCText() const { return JoinAddresses(CCList); }
};
