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
  std::string Data;             // the message as it goes on the wire, CR LF line ends
};

// Sends transfer; idle (may be nullptr) runs while the transfer waits. True when
// the server accepted the message; every failure gives false, nothing is thrown.
bool SendSmtp(const TSmtpTransfer& transfer, TIdleHook* idle);
