#pragma once
// The errors of the mail layer.
#include <stdexcept>
#include <string>

// What went wrong, for callers that act on the kind of failure; the message
// stays the text shown to the user.
enum class TConnectionErrorKind {
  Other,         // anything not listed below (for example a plug-in's error text)
  Closed,        // the program closed the connection while waiting (from the idle hook)
  NotConnected,  // an operation on a connection that is not open, or is in use
  BadAddress,    // no server name, an invalid port, or a host name that does not resolve
  Refused,       // the connection could not be made (refused, unreachable, socket error)
  TimedOut,      // connecting, sending, reading or the TLS handshake took too long
  Lost,          // the server closed the connection or it broke while in use
  Tls,           // TLS could not be set up, or the server's certificate failed
  LineTooLong,   // a line longer than the stream accepts
  Protocol,      // an answer the client cannot use (unexpected, invalid, too large)
  ServerError,   // the server answered "-ERR" where the operation cannot go on
};

// A network or protocol failure: refused or timed-out connection, a dropped or
// silent server, a TLS failure, an "-ERR" where the operation cannot go on, or a
// plug-in that left an error message. Callers catch this one type and show what();
// Kind() says which failure it is, for code that must tell them apart.
class EConnectionError : public std::runtime_error {
 public:
  explicit EConnectionError(const std::string& message,
                            TConnectionErrorKind kind = TConnectionErrorKind::Other)
      : std::runtime_error(message), FKind(kind) {}
  TConnectionErrorKind Kind() const { return FKind; }

 private:
  TConnectionErrorKind FKind;
};

// A general plug-in failure that is not a connection error (for example a protocol
// plug-in without a "Connect" export). The account check passes it on.
class EPluginError : public std::runtime_error {
 public:
  explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
};
