#pragma once
// A message text parsed for reading: the header fields a reader shows, the
// readable body text and every part (text parts with their text, attachments
// with their decoded content). Parsing and every decoding (encoded words,
// charsets, quoted-printable, base64, RFC 2231 names) is GMime's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One leaf part of the message, in the order the message holds them.
struct TMessagePart {
  std::string ContentType;  // the part's content type with its decoded parameters, on one line
  std::string MediaType;    // "type/subtype" in lower case
  std::string FileName;     // the name the sender gave (decoded, untrusted, may be empty)
  bool Attachment = false;  // decoded content in Data; otherwise a text part with Text
  std::string Text;         // a text part's text in UTF-8 (HTML as sent)
  std::string Data;         // an attachment's decoded bytes (a message/rfc822 part: the message)
  bool IsHtml() const { return MediaType == "text/html"; }
};

struct TParsedMessage {
  std::string From;          // sender in mailbox form: "Name <address>"
  std::string FromAddress;   // the sender's address alone
  std::string ReplyAddress;  // the first Reply-To address, else FromAddress
  std::string To;
  std::string CC;
  std::string Subject;
  std::string DateText;  // the Date field as written
  int64_t Date = 0;      // the Date field in seconds since 1970 (UTC); 0 when absent or unreadable
  std::string XMailer;
  bool HasXMailer = false;  // an "X-Mailer" field exists (it may be empty)
  // Readable text of the message (LF line ends): a single text part's text, or the
  // inline text parts of a multipart message; of alternatives the plain text is
  // preferred, HTML is turned into text.
  std::string Body;
  std::vector<TMessagePart> Parts;  // leaf parts of a multipart message, or a single attachment
  bool Stopped = false;             // the parse was stopped: Parts and Body hold what was read so far
};

// Called with the bytes dealt with so far; returning false stops the parse.
using TParseProgress = std::function<bool(int64_t bytes)>;

// Parses text (a whole message, or with headerOnly just its header fields). The
// parsed message is reset first. Returns false with error set when the text holds
// no message at all; a stop through progress is no error.
bool ParseMessage(TParsedMessage& message, const std::string& text, bool headerOnly,
                  const TParseProgress& progress = {}, std::string* error = nullptr);

// The text of the "Body" tab: with topLines above 0 everything of rawText after
// its first empty line (as received); otherwise the message's Body, with a note
// for a message that is a single attachment or starts with one. LF line ends.
std::string ComposeBodyText(const TParsedMessage& message, const std::string& rawText, int topLines);

// The name a part is listed under: an attachment's own name (control characters
// removed; "Message.eml"-style names for messages without one), otherwise "Body"
// for the first part, "Text" for later ones and "Message.htm" for HTML.
std::string PartDisplayName(const TParsedMessage& message, size_t index);

// Icon number of a listed part by its display name's extension (lower case):
// 1 text, 2 web page, 3 picture, 4 archive, 5 program, 6 script or other
// executable, 7 message, 8 sound, 9 video, 0 anything else.
int AttachmentIcon(const std::string& name);

// Text with CR LF and lone CR line ends as LF.
std::string ToLfLines(const std::string& text);
