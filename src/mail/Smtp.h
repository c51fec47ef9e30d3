#pragma once
// Sending one ready message to one recipient over SMTP (RFC 5321), with libcurl.
#include <memory>
#include <string>
#include <vector>

class TIdleHook;

enum class TSmtpSecurity {
  None,      // plain SMTP
  StartTls,  // STARTTLS required
  Tls,       // TLS from the start (smtps)
};

struct TSmtpTransfer {
  std::string Server;
  int Port = 0;  // 0: 465 with Tls, 25 otherwise
  TSmtpSecurity Security = TSmtpSecurity::None;
  bool Authenticate = false;  // log in with Login and Password; otherwise no AUTH
  std::string Login;
  std::string Password;
  // With Authenticate: an OAuth2 access token sent with SASL OAUTHBEARER or XOAUTH2 (as
  // the server offers) in place of the password.
  std::string OAuthToken;
  std::string EnvelopeSender;  // the address for MAIL FROM, without angle brackets
  std::string Recipient;       // the address for RCPT TO, without angle brackets
  std::string Data;            // the message, CR LF line ends, not dot-stuffed (the transfer does that)
  // Data with a byte above 127 goes with BODY=8BITMIME (RFC 6152) to a server that
  // offers 8BITMIME in its EHLO answer. To a server that does not, SevenBitData (the
  // same message in a 7-bit transfer encoding) goes in its place; when that is empty,
  // nothing is sent and the transfer fails. Unused when Data is 7-bit.
  std::string SevenBitData;
  std::string NoSevenBitWhy;  // why SevenBitData is empty, for the error text
};

// Sends transfer; idle (may be nullptr) runs while the transfer waits. True when
// the server accepted the message; every failure gives false, nothing is thrown.
// On failure error (when given) gets a short English text that says why: the
// connection, the login or the server's refusal with its reply.
bool SendSmtp(const TSmtpTransfer& transfer, TIdleHook* idle, std::string* error = nullptr);

// True when text holds a byte above 127.
bool HasEightBitBytes(const std::string& text);

// One mail of a session: the envelope and the message, as in TSmtpTransfer.
struct TSmtpMail {
  std::string EnvelopeSender;
  std::string Recipient;
  std::string Data;
  std::string SevenBitData;
  std::string NoSevenBitWhy;
};

struct TSmtpResult {
  bool Sent = false;  // the server accepted the message
  std::string Error;  // why not, when it did not
};

// Several mails over one connection to one server: the connection is made for the
// first mail and kept until Close (or the object's end). Where the server offers
// PIPELINING (RFC 2920), MAIL FROM, RCPT TO and DATA go in one flight, and each
// message's end goes in the same flight as the next mail's commands, so a mail costs
// one round trip; otherwise every command waits for its reply. A refused mail (its
// sender, recipient or message) fails alone; a connection that fails fails every mail
// not yet answered, and the session makes no second connection. Nothing is thrown.
class TSmtpSession {
 public:
  // server: the server, security and login of TSmtpTransfer; its mail fields are unused.
  // idle (may be nullptr) runs while the session waits.
  TSmtpSession(const TSmtpTransfer& server, TIdleHook* idle);
  ~TSmtpSession();
  TSmtpSession(const TSmtpSession&) = delete;
  TSmtpSession& operator=(const TSmtpSession&) = delete;

  // Sends mails in order; one result for each.
  std::vector<TSmtpResult> Send(const std::vector<TSmtpMail>& mails);
  // Ends the session with QUIT (when it is open).
  void Close();
  // Connections made so far (0 or 1).
  int Connections() const;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};
