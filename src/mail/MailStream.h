#pragma once
// A line-oriented connection to a mail server: the only way the protocol code
// reaches the wire. TSocketStream is the real TCP + TLS implementation.
//
// Every failure raises EConnectionError with a readable message. While an
// operation waits, the stream calls its idle hook every few tens of
// milliseconds; Close() called from inside the hook makes the waiting
// operation fail at once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mail/ConnectionError.h"

// What protects an open TLS connection: the protocol version and the server
// certificate's subject and issuer (one-line RFC 2253 texts). Empty without TLS.
struct TTlsInfo {
  std::string Version;
  std::string Subject;
  std::string Issuer;
};

class TMailStream {
 public:
  virtual ~TMailStream() = default;

  // Opens a TCP connection; TimeoutMs bounds the connect, every wait for data and the
  // whole of every line read outside an answer. Zero or less means DefaultTimeoutMs.
  virtual void Open(const std::string& Host, int32_t Port, int32_t TimeoutMs) = 0;
  // Starts TLS on the open connection, verifying the certificate against the
  // default trust store and the host name given to Open.
  virtual void StartTls() = 0;
  // True once StartTls has succeeded.
  virtual bool TlsActive() const = 0;
  // The protocol version and certificate names of the TLS session; empty without one.
  virtual TTlsInfo TlsInfo() const { return {}; }
  // Sends text as it is (the caller adds CR LF).
  virtual void Write(const std::string& Text) = 0;
  // Reads one line without its CR LF (a bare LF also ends a line). A line longer
  // than MaxLineLength characters, a time-out or a closed connection raise.
  virtual std::string ReadLine() = 0;
  // The received bytes from the next unread one up to and including the last line end
  // ('\n') received so far: at least one whole line, waited for as ReadLine waits (the
  // partial line after the last line end is bounded by MaxLineLength as a line is).
  // Nothing is taken until Skip; the view is valid until the next read. Bulk readers
  // (a message of many lines) take whole runs of lines this way without a copy per line.
  // This default hands out one line at a time, read by ReadLine, ending in CR LF.
  virtual std::string_view PeekLines() {
    if (FPeekAt >= FPeeked.size()) {
      FPeeked = ReadLine();
      FPeeked += "\r\n";
      FPeekAt = 0;
    }
    return std::string_view(FPeeked).substr(FPeekAt);
  }
  // Takes Bytes of what PeekLines handed out (ending at a line end).
  virtual void Skip(size_t Bytes) { FPeekAt += Bytes; }
  // Appends exactly Count bytes to Out, whatever they are (line ends included): the
  // counted literals of IMAP. Time-outs and the answer allowance apply as to ReadLine.
  // A stream without byte reads raises.
  virtual void ReadBytes(size_t Count, std::string& Out);
  // The lines read between BeginAnswer and EndAnswer form one multi-line answer. Its
  // reads may take the time-out plus one second for every MinAnswerRate bytes received
  // since BeginAnswer, and no wait longer than the time-out: a server that sends its
  // answer a byte at a time cannot hold the connection for ever.
  virtual void BeginAnswer() {}
  virtual void EndAnswer() {}
  // The bytes Write can hand to the open connection while the peer reads nothing (what
  // the connection's send buffer holds): commands sent ahead of their answers stay
  // within it, so a write never waits on a peer that waits for us to read.
  virtual int64_t SendCapacity() const { return 16384; }
  // Closes the connection at once (nothing is sent). Safe to call at any time.
  virtual void Close() = 0;
  // True while the connection is open.
  virtual bool IsOpen() const = 0;

  static constexpr int32_t DefaultTimeoutMs = 120000;
  static constexpr int64_t MinAnswerRate = 1024;  // bytes per second

  size_t MaxLineLength = 16384;  // characters, without the line end
  std::function<void()> OnIdle;  // the idle hook (may be empty)

 private:
  std::string FPeeked;  // the line the default PeekLines hands out
  size_t FPeekAt = 0;
};

inline void TMailStream::ReadBytes(size_t, std::string&) {
  throw EConnectionError("This connection cannot read counted data.", TConnectionErrorKind::Protocol);
}
