#pragma once
// TPluginPOP3: the built-in POP3 protocol (RFC 1939) on our own socket + TLS
// stream. One instance serves every POP3 account, one connection at a time.
// Failures raise EConnectionError (LastErrorMsg stays nullptr). Disconnect while
// an operation waits (Stop, from the idle hook) drops the connection without
// QUIT, so the mailbox stays unchanged; otherwise it sends QUIT, and when anything
// was marked for deletion waits for the server's answer, so deletions are done when
// it returns.
#include <memory>
#include <string>

#include "mail/MailStream.h"
#include "mail/PluginProtocol.h"

class TIdleHook;
class TPop3Batch;
class TPop3Client;

// How a POP3 connection is secured (the account key "TLS").
enum class TPop3Security {
  Auto,      // implicit TLS on port 995, else STLS when offered, else plain
  StartTls,  // STLS must succeed
  Implicit,  // TLS from the first byte on any port
  Off        // plain text only
};

// Reads an account's "TLS" value; anything unknown is Auto.
TPop3Security ParsePop3Security(const std::string& Value);

class TPluginPOP3 : public TPluginProtocol {
 public:
  // Idle runs while the connection waits; may be null.
  explicit TPluginPOP3(TIdleHook* Idle = nullptr);
  ~TPluginPOP3() override;

  TPop3Security Security = TPop3Security::Auto;  // set before Connect (ConnectAccount does)
  // With Auto: the server gave this account a TLS login before, so a missing STLS is
  // a downgrade and the login is refused (set before Connect, as Security).
  bool TlsSeenBefore = false;
  // Set before Connect: the server answered the last login's CAPA with PIPELINING, so
  // the login goes out in one flight with the session's first commands without asking
  // the capabilities first (an account that may log in without TLS still asks, to learn
  // whether STLS is offered). After Connect, PipeliningOffered() tells what it said.
  bool PipeliningSeenBefore = false;
  // Set before Connect: the password is an OAuth2 access token, sent with SASL
  // (OAUTHBEARER or XOAUTH2, as the server offers) instead of USER and PASS. A refused
  // token raises EOAuthRefused (mail/Sasl.h).
  bool OAuth2 = false;
  // The login mechanism of the last Connect ("USER/PASS", "OAUTHBEARER", "XOAUTH2").
  std::string Mechanism;

  void Protocols(TShortString& Buffer) override;
  void Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
               const std::string& UserName, const std::string& Password, int32_t TimeoutMs) override;
  void Disconnect() override;
  bool Connected() override;
  int32_t CheckMessages() override;
  bool RetrieveHeader(int32_t MsgNum, char*& Text) override;
  bool RetrieveRaw(int32_t MsgNum, char*& Text) override;
  bool RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text) override;
  int32_t RetrieveMsgSize(int32_t MsgNum) override;
  bool UIDL(char*& Text, int32_t MsgNum) override;
  bool Delete(int32_t MsgNum) override;
  void SetOnWork(TWorkCountEvent Event) override;
  // One LIST and one UIDL per connection, pipelined fetches and deletions.
  TMessageBatch* Batch() override;

  // True while the open connection is protected by TLS.
  bool Secured() const;
  // Whether the server of the last Connect offered PIPELINING after the login.
  bool PipeliningOffered() const { return FPipeliningOffered; }
  // Whether the last Connect sent the login without asking CAPA first (it may have failed
  // after that).
  bool CapaSkipped() const { return FCapaSkipped; }
  // The TLS version and server certificate of the open connection; empty without TLS.
  TTlsInfo TlsInfo() const;

  // When set, receives the session's transcript: commands ("C: ...", password
  // masked) and status lines ("S: ..."), for diagnosing an account.
  std::function<void(const std::string&)> OnTranscript;

  // Replaces the stream factory (tests); the default makes a TSocketStream.
  std::function<std::unique_ptr<TMailStream>()> StreamFactory;

 private:
  class TBusy;
  TPop3Client& Client();  // the open connection, or raises "Not connected."
  void NegotiateStls(bool Offered);
  void StartTlsUnasked();
  void LogIn(const std::string& UserName, const std::string& Password, bool Pipelined);
  void LogInOAuth(const std::string& UserName, const std::string& Token, const std::string& Server,
                  int32_t Port, const std::string& Capabilities);
  void ReportWork(int64_t Bytes);

  TIdleHook* FIdle;
  int FBusy = 0;  // operations under way (more than one only through the idle hook)
  bool FPipeliningOffered = false;
  bool FCapaSkipped = false;
  std::unique_ptr<TPop3Client> FClient;
  std::unique_ptr<TPop3Batch> FBatch;  // after FClient: it goes first
};
