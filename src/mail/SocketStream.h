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
  void ReadBytes(size_t Count, std::string& Out) override;
  void Close() override;
  int64_t SendCapacity() const override;
  bool IsOpen() const override { return FSocket >= 0; }
  void BeginAnswer() override;
  void EndAnswer() override { FInAnswer = false; }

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
  std::vector<char> FChunk;  // what one read takes in, before it joins FBuffer
  std::string FBuffer;       // received data; FBuffer[FStart..] is not yet returned
  size_t FStart = 0;
  size_t FScanned = 0;  // FBuffer[FStart..FStart+FScanned) holds no line end
  TClock::time_point FLastIdle;
  bool FInAnswer = false;  // between BeginAnswer and EndAnswer
  TClock::time_point FAnswerStart;
  int64_t FAnswerBytes = 0;  // received since BeginAnswer
};
