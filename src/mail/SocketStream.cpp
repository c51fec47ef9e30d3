/*
 * Provides a non-blocking TCP connection that can be switched to TLS with OpenSSL, with a read
 * buffer that hands out text lines. Open resolves the host and tries each address under one shared
 * deadline. StartTls upgrades the same socket in place, after which Write and Fill go through
 * SSL_write and SSL_read instead of send and recv. Every wait runs through poll in short slices
 * with the idle hook called between them. A failure closes the stream and throws EConnectionError
 * with a kind, and FGeneration lets a Close made from inside the hook stop whatever loop was
 * waiting. FStart, FEnd and FScanned are the buffer state that Fill, ReadLine, PeekLines and Skip
 * share.
 */
#include "mail/SocketStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mail/ConnectionError.h"

namespace {
// Drains OpenSSL's error queue, joining each entry's text with "; ". The result is empty when the
// queue held nothing, and draining keeps old entries out of a later report.
std::string OpenSslErrors() {
  std::string text;
  while (unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

// A literal IPv4 or IPv6 address makes StartTls check the certificate against that IP instead of
// sending SNI and a host name.
bool IsIpAddress(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}
}  // namespace

TSocketStream::TSocketStream() {
  // TLS writes go through write(2); a peer that has gone must give an error, not kill us.
  struct sigaction old {};
  // Only a SIGPIPE disposition still at its default is changed, so a handler the program installed
  // itself stays in place.
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

TSocketStream::~TSocketStream() { Close(); }

// FGeneration is bumped first so that Idle and ConnectAddress can tell the hook closed the stream.
// The SSL object is freed before its socket is closed. FBuffer keeps its memory for the next
// connection, and only the offsets are reset.
void TSocketStream::Close() {
  ++FGeneration;
  if (FSsl) {
    SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FCtx) {
    SSL_CTX_free(FCtx);
    FCtx = nullptr;
  }
  FTlsUp = false;
  if (FSocket >= 0) {
    ::close(FSocket);
    FSocket = -1;
  }
  FStart = FEnd = 0;
  FScanned = 0;
}

// Failures after setup go through here, so the socket and TLS state are released before the
// exception leaves.
void TSocketStream::Fail(const std::string& Message, TConnectionErrorKind Kind) {
  Close();
  throw EConnectionError(Message, Kind);
}

TSocketStream::TClock::time_point TSocketStream::Deadline() const {
  return TClock::now() + std::chrono::milliseconds(FTimeoutMs);
}

// If the hook closed the stream (the generation changed) or left no socket, this throws Closed so
// the waiting loop never touches a released descriptor. FLastIdle lets Fill run the hook on a
// schedule even when no wait happens.
void TSocketStream::Idle() {
  if (!OnIdle) return;
  unsigned generation = FGeneration;
  FLastIdle = TClock::now();
  OnIdle();
  if (generation != FGeneration || FSocket < 0)
    throw EConnectionError("Connection closed.", TConnectionErrorKind::Closed);
}

void TSocketStream::WaitReady(TWaitFor What, TClock::time_point Deadline, const char* Doing) {
  for (;;) {
    auto now = TClock::now();
    if (now >= Deadline) Fail(std::string(Doing) + " timed out.", TConnectionErrorKind::TimedOut);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - now).count();
    // Each poll lasts at most IdleSliceMs. When under 1 ms remains, left truncates to 0 and poll
    // still waits 1 ms, so the loop does not spin before the deadline check fails it.
    int slice = static_cast<int>(left < IdleSliceMs ? left : IdleSliceMs);
    pollfd p{FSocket, static_cast<short>(What == TWaitFor::Read ? POLLIN : POLLOUT), 0};
    int r = ::poll(&p, 1, slice < 1 ? 1 : slice);
    if (r > 0) return;  // ready, or an error the following call will report
    if (r < 0 && errno != EINTR)
      Fail(std::string("Socket error: ") + std::strerror(errno), TConnectionErrorKind::Lost);
    Idle();
  }
}

// A connect that succeeds at once returns immediately. EINPROGRESS means waiting for writability
// and then reading SO_ERROR. Every failure path leaves FSocket at -1, so Open can try the next
// address.
void TSocketStream::ConnectAddress(const addrinfo* Address, TClock::time_point Deadline) {
  FSocket =
      ::socket(Address->ai_family, Address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, Address->ai_protocol);
  if (FSocket < 0)
    throw EConnectionError(std::string("Socket error: ") + std::strerror(errno),
                           TConnectionErrorKind::Refused);
  if (::connect(FSocket, Address->ai_addr, Address->ai_addrlen) == 0) return;
  if (errno != EINPROGRESS) {
    int err = errno;
    Close();
    throw EConnectionError(std::strerror(err), TConnectionErrorKind::Refused);
  }
  unsigned generation = FGeneration;
  for (;;) {
    auto now = TClock::now();
    if (now >= Deadline) {
      Close();
      throw EConnectionError("Connection timed out.", TConnectionErrorKind::TimedOut);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - now).count();
    pollfd p{FSocket, POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(left < IdleSliceMs ? (left < 1 ? 1 : left) : IdleSliceMs));
    if (r > 0) break;
    Idle();
    if (generation != FGeneration) throw EConnectionError("Connection closed.", TConnectionErrorKind::Closed);
  }
  // Writability only means the attempt ended; SO_ERROR holds its outcome, for example
  // ECONNREFUSED, and zero means connected.
  int err = 0;
  socklen_t len = sizeof err;
  ::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &err, &len);
  if (err != 0) {
    Close();
    throw EConnectionError(std::strerror(err), TConnectionErrorKind::Refused);
  }
}

// Any previous connection is closed first. The time-out is one budget for all addresses together,
// so a host with several addresses still fails within FTimeoutMs. An address that is refused or
// times out moves on to the next one, and the last error with its kind is what gets reported.
void TSocketStream::Open(const std::string& Host, int32_t Port, int32_t TimeoutMs) {
  Close();
  FHost = Host;
  FPort = Port;
  FTimeoutMs = TimeoutMs > 0 ? TimeoutMs : DefaultTimeoutMs;  // no setting turns the time-out off
  FInAnswer = false;
  FLastIdle = TClock::now();
  const std::string where = Host + ":" + std::to_string(Port);
  // These checks throw before anything is opened, so no Close is needed.
  if (Host.empty()) throw EConnectionError("No server name given.", TConnectionErrorKind::BadAddress);
  if (Port < 1 || Port > 65535)
    throw EConnectionError("Invalid port number: " + std::to_string(Port), TConnectionErrorKind::BadAddress);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_ADDRCONFIG returns only the address families configured on this machine, so an IPv4-only
  // host is not handed IPv6 addresses.
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hints, &list);
  if (rc != 0)
    throw EConnectionError("Host not found: " + Host + " (" + gai_strerror(rc) + ")",
                           TConnectionErrorKind::BadAddress);

  auto deadline = Deadline();
  std::string lastError = "no address";
  TConnectionErrorKind lastKind = TConnectionErrorKind::Refused;
  for (addrinfo* a = list; a; a = a->ai_next) {
    try {
      ConnectAddress(a, deadline);
      ::freeaddrinfo(list);
      // TCP_NODELAY keeps short command lines from being held back waiting for more data.
      int one = 1;
      ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Room for every command a check sends ahead (tens of thousands of short lines);
      // the kernel caps it at its own limit, and SendCapacity reports what it took.
      int send = 256 * 1024;
      ::setsockopt(FSocket, SOL_SOCKET, SO_SNDBUF, &send, sizeof send);
      return;
    } catch (const EConnectionError& e) {
      lastError = e.what();
      lastKind = e.Kind();
      if (lastKind == TConnectionErrorKind::Closed) {  // closed from the idle hook: stop trying
        ::freeaddrinfo(list);
        throw;
      }
    }
  }
  ::freeaddrinfo(list);
  // Reports the last address's error text and kind, or "no address" with Refused when getaddrinfo
  // returned an empty list.
  throw EConnectionError("Could not connect to " + where + ": " + lastError, lastKind);
}

// Requires an open socket. Peer verification uses the default CA paths and the stored host name.
// The handshake loops on WANT_READ and WANT_WRITE under one deadline, and on success FTlsUp
// switches Write and Fill to the SSL calls.
void TSocketStream::StartTls() {
  if (FSocket < 0) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  // Plain text that arrived after the STLS answer would be taken as protected:
  // refuse it (the STARTTLS command injection attack).
  if (FEnd > FStart) Fail("Unexpected data from the server before TLS started.", TConnectionErrorKind::Tls);
  // The context belongs to this stream and is freed in Close together with FSsl.
  FCtx = SSL_CTX_new(TLS_client_method());
  if (!FCtx) Fail("TLS error: " + OpenSslErrors(), TConnectionErrorKind::Tls);
  SSL_CTX_set_default_verify_paths(FCtx);  // honours SSL_CERT_FILE and SSL_CERT_DIR
  SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
  FSsl = SSL_new(FCtx);
  if (!FSsl) Fail("TLS error: " + OpenSslErrors(), TConnectionErrorKind::Tls);
  // With partial writes, SSL_write can return after sending part of the text, which Write's loop
  // counts as progress. Moving write buffers let a retry pass the remaining text from a different
  // address.
  SSL_set_mode(FSsl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (IsIpAddress(FHost)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), FHost.c_str());
  } else {
    SSL_set_tlsext_host_name(FSsl, FHost.c_str());
    SSL_set1_host(FSsl, FHost.c_str());
  }
  SSL_set_fd(FSsl, FSocket);
  auto deadline = Deadline();
  for (;;) {
    // Clearing the queue before each call makes SSL_get_error and OpenSslErrors judge only this
    // call.
    ERR_clear_error();
    int r = SSL_connect(FSsl);
    if (r == 1) break;
    int err = SSL_get_error(FSsl, r);
    if (err == SSL_ERROR_WANT_READ) {
      WaitReady(TWaitFor::Read, deadline, "TLS handshake");
    } else if (err == SSL_ERROR_WANT_WRITE) {
      WaitReady(TWaitFor::Write, deadline, "TLS handshake");
    } else {
      // A failed certificate check is reported on its own, ahead of the generic queue text,
      // because it names the reason the check rejected the server.
      long verify = SSL_get_verify_result(FSsl);
      std::string detail = OpenSslErrors();
      if (verify != X509_V_OK)
        Fail(std::string("TLS certificate verification failed for ") + FHost + ": " +
                 X509_verify_cert_error_string(verify),
             TConnectionErrorKind::Tls);
      if (detail.empty())
        detail = err == SSL_ERROR_SYSCALL ? "connection closed during the handshake" : "handshake failed";
      Fail("TLS handshake with " + FHost + " failed: " + detail, TConnectionErrorKind::Tls);
    }
  }
  FTlsUp = true;
}

namespace {
// Formats a name in RFC 2253 one-line form with bytes above 127 left unescaped, so UTF-8 names
// stay readable. Returns empty for a null name or when the memory BIO cannot be made.
std::string NameText(X509_NAME* name) {
  if (!name) return {};
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return {};
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data ? data : "", size > 0 ? static_cast<size_t>(size) : 0);
  BIO_free(bio);
  return text;
}
}  // namespace

// Returns an empty TTlsInfo without TLS. SSL_get1_peer_certificate takes a reference, which
// X509_free releases.
TTlsInfo TSocketStream::TlsInfo() const {
  TTlsInfo info;
  if (!TlsActive()) return info;
  info.Version = SSL_get_version(FSsl);
  if (X509* peer = SSL_get1_peer_certificate(FSsl)) {
    info.Subject = NameText(X509_get_subject_name(peer));
    info.Issuer = NameText(X509_get_issuer_name(peer));
    X509_free(peer);
  }
  return info;
}

// The deadline is taken once, so the whole of Text must go out within one time-out. SSL_write may
// need to read first, which is why WANT_READ waits for input. MSG_NOSIGNAL on the plain path turns
// a vanished peer into an error return.
void TSocketStream::Write(const std::string& Text) {
  if (FSocket < 0) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  size_t done = 0;
  auto deadline = Deadline();
  while (done < Text.size()) {
    if (FSsl) {
      ERR_clear_error();
      int r = SSL_write(FSsl, Text.data() + done, static_cast<int>(Text.size() - done));
      if (r > 0) {
        done += static_cast<size_t>(r);
        continue;
      }
      int err = SSL_get_error(FSsl, r);
      if (err == SSL_ERROR_WANT_WRITE)
        WaitReady(TWaitFor::Write, deadline, "Sending");
      else if (err == SSL_ERROR_WANT_READ)
        WaitReady(TWaitFor::Read, deadline, "Sending");
      else
        Fail("Connection lost while sending.", TConnectionErrorKind::Lost);
    } else {
      ssize_t r = ::send(FSocket, Text.data() + done, Text.size() - done, MSG_NOSIGNAL);
      if (r > 0) {
        done += static_cast<size_t>(r);
      } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitReady(TWaitFor::Write, deadline, "Sending");
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else {
        Fail(std::string("Connection lost while sending: ") + std::strerror(errno),
             TConnectionErrorKind::Lost);
      }
    }
  }
}

// Starts the shared time allowance of a multi-line answer, which FillFor uses while FInAnswer is
// set.
void TSocketStream::BeginAnswer() {
  FInAnswer = true;
  FAnswerStart = TClock::now();
  FAnswerBytes = 0;
}

// When the size cannot be read, this falls back to the base class's capacity.
int64_t TSocketStream::SendCapacity() const {
  int size = 0;
  socklen_t length = sizeof size;
  if (FSocket < 0 || ::getsockopt(FSocket, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 || size <= 0)
    return TMailStream::SendCapacity();
  // The kernel reports twice the size asked for: half of it is its own bookkeeping.
  return size / 2;
}

// Adds at least one byte at FEnd or throws. When free room is under kRead, the unread bytes move
// to the front and then the buffer grows. Example: size 300K, FStart 200K, FEnd 250K: after
// moving, FEnd is 50K and the room of 250K is still short, so the buffer grows to max(600K, 306K)
// = 600K. FScanned counts from FStart, so moving the bytes keeps it valid.
void TSocketStream::Fill(TClock::time_point Limit) {
  if (FSocket < 0) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
  // Keep the program responsive during long transfers that never have to wait.
  if (TClock::now() - FLastIdle >= std::chrono::milliseconds(IdleSliceMs)) Idle();
  // Large reads: a stream of pipelined answers arrives in few calls and wake-ups.
  constexpr size_t kRead = 256 * 1024;
  if (FStart == FEnd) FStart = FEnd = 0;
  if (FBuffer.size() - FEnd < kRead) {
    if (FStart > 0) {  // drop what was handed out before reading more
      std::memmove(FBuffer.data(), FBuffer.data() + FStart, FEnd - FStart);
      FEnd -= FStart;
      FStart = 0;
    }
    if (FBuffer.size() - FEnd < kRead) FBuffer.resize(std::max(FBuffer.size() * 2, FEnd + kRead));
  }
  char* room = FBuffer.data() + FEnd;
  const size_t roomSize = FBuffer.size() - FEnd;
  // The wait ends at whichever comes first, the stream's own time-out or the caller's limit.
  const auto deadline = std::min(Deadline(), Limit);
  for (;;) {
    if (FSsl) {
      ERR_clear_error();
      // SSL_read takes an int length, so the room is clamped to INT32_MAX.
      int r = SSL_read(FSsl, room, static_cast<int>(std::min<size_t>(roomSize, INT32_MAX)));
      if (r > 0) {
        FEnd += static_cast<size_t>(r);
        FAnswerBytes += r;
        return;
      }
      int err = SSL_get_error(FSsl, r);
      if (err == SSL_ERROR_WANT_READ)
        WaitReady(TWaitFor::Read, deadline, "Reading");
      else if (err == SSL_ERROR_WANT_WRITE)
        WaitReady(TWaitFor::Write, deadline, "Reading");
      else if (err == SSL_ERROR_ZERO_RETURN)
        Fail("Connection closed by the server.", TConnectionErrorKind::Lost);
      else {
        std::string detail = OpenSslErrors();
        Fail("Connection closed by the server" + (detail.empty() ? std::string(".") : " (" + detail + ")."),
             TConnectionErrorKind::Lost);
      }
    } else {
      ssize_t r = ::recv(FSocket, room, roomSize, 0);
      if (r > 0) {
        FEnd += static_cast<size_t>(r);
        FAnswerBytes += r;
        return;
      }
      if (r == 0) Fail("Connection closed by the server.", TConnectionErrorKind::Lost);
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        WaitReady(TWaitFor::Read, deadline, "Reading");
      else if (errno != EINTR)
        Fail(std::string("Connection lost: ") + std::strerror(errno), TConnectionErrorKind::Lost);
    }
  }
}

// The allowance grows by FAnswerBytes*1000/MinAnswerRate milliseconds. If MinAnswerRate were
// 10,000, then 50,000 bytes received would add 5,000 ms.
void TSocketStream::FillFor(TClock::time_point LineLimit) {
  // A status line must arrive whole within the time-out; the lines of an answer share
  // the answer's allowance, which grows with the bytes received.
  Fill(FInAnswer ? FAnswerStart + std::chrono::milliseconds(FTimeoutMs) +
                       std::chrono::milliseconds(FAnswerBytes * 1000 / MinAnswerRate)
                 : LineLimit);
}

// Returns FEnd when no '\n' is found, which callers take to mean that no complete line is buffered
// yet.
size_t TSocketStream::FindLineEnd(size_t From) const {
  if (From >= FEnd) return FEnd;
  const void* at = std::memchr(FBuffer.data() + From, '\n', FEnd - From);
  return at ? static_cast<size_t>(static_cast<const char*>(at) - FBuffer.data()) : FEnd;
}

// lineLimit is fixed on entry, so one line must arrive within one time-out. FScanned remembers how
// much of the partial line has already been searched, so each Fill only searches the new bytes. A
// trailing CR is dropped, so "+OK\r\n" gives "+OK".
std::string TSocketStream::ReadLine() {
  const auto lineLimit = Deadline();
  for (;;) {
    const size_t end = FindLineEnd(FStart + FScanned);
    if (end != FEnd) {
      size_t len = end - FStart;
      if (len > 0 && FBuffer[end - 1] == '\r') --len;
      if (len > MaxLineLength) Fail("Max line length exceeded.", TConnectionErrorKind::LineTooLong);
      std::string line(FBuffer.data() + FStart, len);
      FStart = end + 1;
      FScanned = 0;
      return line;
    }
    FScanned = FEnd - FStart;
    // One extra character may be the CR of the line end.
    if (FScanned > MaxLineLength + 1) Fail("Max line length exceeded.", TConnectionErrorKind::LineTooLong);
    FillFor(lineLimit);
  }
}

// Returns every complete line buffered, each with its line end, without consuming them; the caller
// consumes with Skip. The view is valid only until the next Fill, which may move or resize
// FBuffer.
std::string_view TSocketStream::PeekLines() {
  const auto lineLimit = Deadline();
  for (;;) {
    // The last line end of what is buffered: searched backwards from the end.
    size_t last = FEnd;
    // The backward search stops at FStart+FScanned, since the bytes before that are known to hold
    // no line end.
    for (size_t i = FEnd; i > FStart + FScanned; --i)
      if (FBuffer[i - 1] == '\n') {
        last = i - 1;
        break;
      }
    if (last != FEnd) {
      // The partial line after the last line end waits for the next call; its own
      // length is bounded as a line's is.
      if (FEnd - (last + 1) > MaxLineLength + 1)
        Fail("Max line length exceeded.", TConnectionErrorKind::LineTooLong);
      return std::string_view(FBuffer.data() + FStart, last + 1 - FStart);
    }
    FScanned = FEnd - FStart;
    if (FScanned > MaxLineLength + 1) Fail("Max line length exceeded.", TConnectionErrorKind::LineTooLong);
    FillFor(lineLimit);
  }
}

// Clamps to what is buffered, so an oversized count empties the buffer without passing FEnd.
// FScanned resets because the search position is measured from the new FStart.
void TSocketStream::Skip(size_t Bytes) {
  FStart += std::min(Bytes, FEnd - FStart);
  FScanned = 0;
}
