#pragma once
// Sending one plain message through an account's outgoing (SMTP) server.
#include <string>
#include <utility>
#include <vector>

class TPopMain;

struct TOutgoingMail {
  std::string Recipient;     // the one recipient, in To and in the envelope
  std::string Subject;
  std::string Body;          // lines ended by CR LF or LF
  std::string FromAddress;   // an address, or a mailbox text "Name <address>"
  std::string FromName;      // display name; none when empty
  std::vector<std::pair<std::string, std::string>> ExtraHeaders;
};

// The message as it goes on the wire: RFC 5322 header (encoded words where needed),
// a UTF-8 text body, CR LF line ends.
std::string ComposeOutgoingMail(const TOutgoingMail& mail);

// Sends mail through the account's SMTPServer and SMTPPort (RFC 5321). The account's
// SMTPSecurity ("none", "starttls", "tls") chooses TLS; SMTPAuth logs in with the
// account's Login and Password, otherwise no AUTH command is sent. Nothing is sent to
// the sender's own address. Errors are not reported: the result is false.
bool SendAccountMail(TPopMain& main, int account, const TOutgoingMail& mail);
// The same, from its parts.
bool SendAccountMail(TPopMain& main, int account, const std::string& recipient, const std::string& subject,
                     const std::string& body, const std::string& fromAddress, const std::string& fromName);
