#pragma once
// TScriptedStream: a TMailStream over bytes held in memory, for tests and fuzz targets
// of the protocol code without a socket. ReadLine hands out the bytes line by line
// with the real stream's rules (CR LF or LF ends a line, MaxLineLength bounds it);
// when the bytes run out the connection counts as closed by the server. What the
// client writes is kept in Written (and what went out before StartTls in WrittenPlain).
#include <string>
#include <utility>

#include "mail/ConnectionError.h"
#include "mail/MailStream.h"

namespace testsupport {

class TScriptedStream : public TMailStream {
 public:
  explicit TScriptedStream(std::string Input) : FInput(std::move(Input)) {}

  void Open(const std::string&, int32_t, int32_t) override { FOpen = true; }
  void StartTls() override {
    if (!FOpen) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
    FTls = true;
  }
  bool TlsActive() const override { return FOpen && FTls; }
  void Write(const std::string& Text) override {
    if (!FOpen) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
    Written += Text;
    if (!FTls) WrittenPlain += Text;
  }
  std::string ReadLine() override {
    if (!FOpen) throw EConnectionError("Not connected.", TConnectionErrorKind::NotConnected);
    const size_t end = FInput.find('\n', FPos);
    const size_t stop = end == std::string::npos ? FInput.size() : end;
    size_t len = stop - FPos;
    if (end != std::string::npos && len > 0 && FInput[stop - 1] == '\r') --len;
    if (len > MaxLineLength) Fail("Max line length exceeded.", TConnectionErrorKind::LineTooLong);
    if (end == std::string::npos) Fail("Connection closed by the server.", TConnectionErrorKind::Lost);
    std::string line = FInput.substr(FPos, len);
    FPos = end + 1;
    return line;
  }
  void Close() override { FOpen = false; }
  bool IsOpen() const override { return FOpen; }

  std::string Written;
  std::string WrittenPlain;  // what was written before TLS started

 private:
  [[noreturn]] void Fail(const std::string& Message, TConnectionErrorKind Kind) {
    FOpen = false;
    throw EConnectionError(Message, Kind);
  }

  std::string FInput;
  size_t FPos = 0;
  bool FOpen = false;
  bool FTls = false;
};

}  // namespace testsupport
