#pragma once
// The errors of the mail layer.
#include <stdexcept>
#include <string>

// A network or protocol failure: refused or timed-out connection, a dropped or
// silent server, a TLS failure, an "-ERR" where the operation cannot go on, or a
// plug-in that left an error message. Callers catch this one type and show what().
class EConnectionError : public std::runtime_error {
 public:
  explicit EConnectionError(const std::string& message) : std::runtime_error(message) {}
};

// A general plug-in failure that is not a connection error (for example a protocol
// plug-in without a "Connect" export). The account check passes it on.
class EPluginError : public std::runtime_error {
 public:
  explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
};
