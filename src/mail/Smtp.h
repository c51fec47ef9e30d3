#pragma once
// Sending one ready message to one recipient over SMTP (RFC 5321), with libcurl.
#include <string>

class TIdleHook;

enum class TSmtpSecurity {
  None,      // plain SMTP
  StartTls,  // STARTTLS required
  Tls,       // TLS from the start (smtps)
};

struct TSmtpTransfer {
  std::string Server;
  int Port = 0;                 // 0: 465 with Tls, 25 otherwise
  TSmtpSecurity Security = TSmtpSecurity::None;
  bool Authenticate = false;    // log in with Login and Password; otherwise no AUTH
  std::string Login;
  std::string Password;
  std::string EnvelopeSender;   // the address for MAIL FROM, without angle brackets
  std::string Recipient;        // the address for RCPT TO, without angle brackets
  std::string Data;             // the message, CR LF line ends, not dot-stuffed (the transfer does that)
  // Data with a byte above 127 goes with BODY=8BITMIME (RFC 6152) to a server that
  // offers 8BITMIME in its EHLO answer. To a server that does not, SevenBitData (the
  // same message in a 7-bit transfer encoding) goes in its place; when that is empty,
  // nothing is sent and the transfer fails. Unused when Data is 7-bit.
  std::string SevenBitData;
  std::string NoSevenBitWhy;    // why SevenBitData is empty, for the error text
};

// Sends transfer; idle (may be nullptr) runs while the transfer waits. True when
// the server accepted the message; every failure gives false, nothing is thrown.
// On failure error (when given) gets a short English text that says why: the
// connection, the login or the server's refusal with its reply.
bool SendSmtp(const TSmtpTransfer& transfer, TIdleHook* idle, std::string* error = nullptr);

// True when text holds a byte above 127.
bool HasEightBitBytes(const std::string& text);
