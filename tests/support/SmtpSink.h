#pragma once
// Loopback peers for tests, run as small Python scripts from tests/fixtures: an SMTP
// sink (python3-aiosmtpd) that keeps every message it receives, and any other script
// that prints its port. Each binds 127.0.0.1 on a free port and stops when the
// object dies.
#include <sys/types.h>

#include <string>
#include <vector>

#include "TestPaths.h"

namespace testsupport {

// A fixture script started with arguments; its first output line is its port. The
// script stops when its standard input closes (the destructor closes it, then waits).
class PythonService {
 public:
  PythonService(const std::string& script, const std::vector<std::string>& args);
  ~PythonService();
  PythonService(const PythonService&) = delete;
  PythonService& operator=(const PythonService&) = delete;
  int Port() const { return FPort; }

 private:
  pid_t FPid = -1;
  int FStdin = -1;
  int FPort = 0;
};

// One message the sink received.
struct SinkMessage {
  std::string MailFrom;                     // envelope sender
  std::vector<std::string> MailParameters;  // of MAIL FROM, in capitals ("BODY=8BITMIME", "SIZE=120")
  std::vector<std::string> RcptTo;          // envelope recipients
  std::string AuthLogin;                    // login of AUTH; empty without
  int Session = 0;                          // the connection it came over, counting from 1
  std::string Data;                         // the message as sent (header and body), byte for byte
  // Value of the first header called name (case-insensitive), unfolded; "" if none.
  std::string Header(const std::string& name) const;
  // The body: everything after the first empty line.
  std::string Body() const;
};

struct SmtpSinkOptions {
  std::string AuthUserPass;  // "user:password": the sink accepts mail only after AUTH
  // False: a strict 7-bit server (no 8BITMIME offered, BODY= refused, a message with a
  // byte above 127 refused). True: 8BITMIME offered, 8-bit data kept as it came.
  bool EightBitMime = true;
  std::string RefuseData;   // a reply ("554 5.7.1 No") that refuses every message at the end of DATA
  bool Pipelining = false;  // offer PIPELINING (RFC 2920) in the EHLO answer
  std::vector<std::string> RefuseRcpt;  // recipients refused with 550 at RCPT TO
  int DropAfter = 0;  // > 0: a connection is cut at the MAIL FROM after its DropAfter-th message
  // "user:token": mail only after SASL XOAUTH2 or OAUTHBEARER with that token (password
  // logins refused); OAuthMechanism() names the one used.
  std::string OAuthUserToken;
};

class SmtpSink {
 public:
  // With authUserPass "user:password" the sink accepts mail only after AUTH.
  explicit SmtpSink(const std::string& authUserPass = "");
  explicit SmtpSink(const SmtpSinkOptions& options);
  int Port() const { return FService.Port(); }
  // Every message received so far, in order.
  std::vector<SinkMessage> Messages() const;
  // Waits up to timeoutMs for at least count messages; returns what is there.
  std::vector<SinkMessage> WaitForMessages(size_t count, int timeoutMs = 5000) const;
  // How many connections were made to the sink so far.
  int Sessions() const;
  // With OAuthUserToken: the mechanism of the last OAuth2 login ("XOAUTH2", "OAUTHBEARER").
  std::string OAuthMechanism() const { return ReadFile(FDir.File("mechanism")); }

 private:
  TempDir FDir;  // destroyed after the service has stopped
  PythonService FService;
};

}  // namespace testsupport
