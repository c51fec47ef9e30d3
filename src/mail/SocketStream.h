#pragma once
// TSocketStream: TMailStream over a TCP socket, with TLS through OpenSSL.
// Certificates are verified against OpenSSL's default trust store (so
// SSL_CERT_FILE and SSL_CERT_DIR apply) and the host name given to Open.
// The socket is non-blocking; every wait polls in slices of IdleSliceMs and
// calls OnIdle between them. Any failure closes the connection and raises
// EConnectionError.
#include <chrono>
#include <string>
#include <vector>

#include "mail/ConnectionError.h"
#include "mail/MailStream.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// A server certificate as the user sees it before trusting it: the one-line RFC 2253
// names, the validity period ("YYYY-MM-DD HH:MM:SS UTC") and the SHA-256 fingerprint
// of its DER form (upper-case hex pairs joined by ':').
struct TCertificateInfo {
  std::string Subject;
  std::string Issuer;
  std::string NotBefore;
  std::string NotAfter;
  std::string Fingerprint;
  std::string Problem;  // why the system does not trust it; empty when it does
  // The lines shown in an error and in Test Account, each ending in CR LF.
  std::string Describe() const;
};

// The server's certificate is neither trusted by the system nor the one the account
// trusts: the connection is closed before anything else is sent. The message names the
// certificate; Certificate holds it for a question whether to trust it.
class ECertificateError : public EConnectionError {
 public:
  ECertificateError(const std::string& message, TCertificateInfo certificate)
      : EConnectionError(message, TConnectionErrorKind::Tls), Certificate(std::move(certificate)) {}
  TCertificateInfo Certificate;
};

// "AB:CD:..." from a fingerprint typed or pasted in any case, with or without ':' or
// blanks; empty when it is not 32 bytes of hex.
std::string NormalizeFingerprint(const std::string& text);

class TSocketStream : public TMailStream {
 public:
  TSocketStream();
  ~TSocketStream() override;

  void Open(const std::string& Host, int32_t Port, int32_t TimeoutMs) override;
  void StartTls() override;
  bool TlsActive() const override { return FSsl != nullptr && FTlsUp; }
  TTlsInfo TlsInfo() const override;
  void Write(const std::string& Text) override;
  std::string ReadLine() override;
  std::string_view PeekLines() override;
  void Skip(size_t Bytes) override;
  void ReadBytes(size_t Count, std::string& Out) override;
  void Close() override;
  int64_t SendCapacity() const override;
  bool IsOpen() const override { return FSocket >= 0; }
  void BeginAnswer() override;
  void EndAnswer() override { FInAnswer = false; }

  // The SHA-256 fingerprint (any form NormalizeFingerprint reads) of the one certificate
  // the account trusts beside the system's trust store, even when the system does not
  // trust it or it names another host; set before StartTls. Empty: the system decides.
  std::string TrustedFingerprint;
  // The certificate of the TLS session; empty without one.
  TCertificateInfo Certificate() const;

  static constexpr int IdleSliceMs = 30;

 private:
  using TClock = std::chrono::steady_clock;
  enum class TWaitFor { Read, Write };

  // Waits until the socket is ready or the time-out passes, calling the idle hook.
  void WaitReady(TWaitFor What, TClock::time_point Deadline, const char* Doing);
  // Calls the idle hook when a slice has passed; raises if the hook closed us.
  void Idle();
  TClock::time_point Deadline() const;
  // Receives at least one byte into the read buffer, by Limit and within the time-out.
  void Fill(TClock::time_point Limit);
  // Fills once, by the line's or the answer's time limit (lineLimit: the line's).
  void FillFor(TClock::time_point LineLimit);
  // The index of the first '\n' at or after From in the unread bytes, or FEnd.
  size_t FindLineEnd(size_t From) const;
  [[noreturn]] void Fail(const std::string& Message, TConnectionErrorKind Kind);
  void ConnectAddress(const struct addrinfo* Address, TClock::time_point Deadline);

  int FSocket = -1;
  unsigned FGeneration = 0;  // bumped by Close, so a wait notices a close from the hook
  SSL_CTX* FCtx = nullptr;
  SSL* FSsl = nullptr;
  bool FTlsUp = false;
  std::string FHost;
  int32_t FPort = 0;
  int32_t FTimeoutMs = 0;
  // Received data: FBuffer[FStart, FEnd) is not yet handed out. Reads go straight into
  // the room after FEnd; what was handed out is dropped (the rest moved to the front)
  // only when that room runs short.
  std::vector<char> FBuffer;
  size_t FStart = 0;
  size_t FEnd = 0;
  size_t FScanned = 0;  // FBuffer[FStart, FStart + FScanned) holds no line end
  TClock::time_point FLastIdle;
  bool FInAnswer = false;  // between BeginAnswer and EndAnswer
  TClock::time_point FAnswerStart;
  int64_t FAnswerBytes = 0;  // received since BeginAnswer
};
