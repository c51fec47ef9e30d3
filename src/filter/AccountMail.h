#pragma once
// Sending one message through an account's outgoing (SMTP) server: a plain message
// composed here, or a whole message sent on as it is.
#include <string>
#include <utility>
#include <vector>

class TPopMain;
struct TSmtpTransfer;
struct TSmtpMail;

struct TOutgoingMail {
  std::string Recipient;  // the one recipient, in To and in the envelope
  std::string Subject;
  std::string Body;         // lines ended by CR LF or LF
  std::string FromAddress;  // an address, or a mailbox text "Name <address>"
  std::string FromName;     // display name; none when empty
  std::vector<std::pair<std::string, std::string>> ExtraHeaders;
};

// The message as it goes on the wire: RFC 5322 header (encoded words where needed),
// a UTF-8 text body, CR LF line ends.
std::string ComposeOutgoingMail(const TOutgoingMail& mail);

// Sends mail through the account's SMTPServer and SMTPPort (RFC 5321). The account's
// SMTPSecurity ("none", "starttls", "tls") chooses TLS; SMTPAuth logs in with the
// account's Login and Password, otherwise no AUTH command is sent. A text that is not
// ASCII goes in 8 bits with BODY=8BITMIME, or quoted-printable to a server without
// 8BITMIME. Nothing is sent to the sender's own address. Errors are not reported: the
// result is false.
bool SendAccountMail(TPopMain& main, int account, const TOutgoingMail& mail);
// What SendAccountMail would send, without sending it: the account's outgoing server
// (in server's server, security and login fields) and the mail. false when nothing
// would be sent (no such account, no server, no recipient, mail to oneself).
bool PrepareAccountMail(TPopMain& main, int account, const TOutgoingMail& mail, TSmtpTransfer& server,
                        TSmtpMail& out);
// The same, from its parts.
bool SendAccountMail(TPopMain& main, int account, const std::string& recipient, const std::string& subject,
                     const std::string& body, const std::string& fromAddress, const std::string& fromName);

// Sends message, a whole message (header and body, CR LF line ends) exactly as it is,
// to recipient through the account's SMTP server (as SendAccountMail), with
// envelopeSender in MAIL FROM. A message with 8-bit bytes goes with BODY=8BITMIME to a
// server that offers it; to one that does not, in its SevenBitForm. True when the
// server accepted the message; otherwise error (when given) says why.
bool SendMessageAsIs(TPopMain& main, int account, const std::string& recipient,
                     const std::string& envelopeSender, const std::string& message,
                     std::string* error = nullptr);

// message (CR LF line ends) with only what needs it re-encoded so that every byte is
// 7-bit and none is lost: the body of each single part that holds 8-bit bytes
// becomes quoted-printable (its Content-Transfer-Encoding field says so, and a
// message without MIME-Version gets "MIME-Version: 1.0"); everything else, the
// boundaries and other header fields included, stays byte for byte. A message whose
// header (or a part's) holds 8-bit bytes, or a part already in base64 or
// quoted-printable that still holds them, has no such form: the result is empty and
// why (when given) says what is in the way. A 7-bit message comes back unchanged.
std::string SevenBitForm(const std::string& message, std::string* why = nullptr);
