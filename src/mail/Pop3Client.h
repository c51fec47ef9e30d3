#pragma once
// TPop3Client: the POP3 wire protocol (RFC 1939, STLS from RFC 2595) over a
// TMailStream. All traffic passes through SendCommand and ReadReply/ReadLines.
// Replies: "+OK" is success, "-ERR" failure, anything else raises
// EConnectionError. Numbers sent by the server are untrusted and parsed with
// range checks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/MailStream.h"

struct TPop3Reply {
  bool Ok = false;
  std::string Text;       // what follows the status word and one blank
  bool Continue = false;  // "+ challenge" in a SASL exchange (ReadSaslReply); Text is the challenge
};

class TPop3Client {
 public:
  explicit TPop3Client(std::unique_ptr<TMailStream> Stream);

  TMailStream& Stream() { return *FStream; }

  // Sends one command line (CR LF added).
  void SendCommand(const std::string& Command);
  // Sends several command lines in one write (pipelining, RFC 2449).
  void SendCommands(const std::vector<std::string>& Commands);
  // Reads one status line.
  TPop3Reply ReadReply();
  // Like ReadReply, but also takes the "+ " continuation of a SASL exchange (RFC 5034).
  TPop3Reply ReadSaslReply();
  // SendCommand + ReadReply.
  TPop3Reply Command(const std::string& Command);
  // Like Command, but "-ERR" raises EConnectionError with the server's text.
  TPop3Reply CommandOk(const std::string& Command);
  // Like ReadReply, but "-ERR" raises as CommandOk does (answers to pipelined commands).
  TPop3Reply ReadReplyOk();
  // Reads the lines of a multi-line answer up to the terminating ".", removes
  // the stuffed dots (RFC 1939 section 3) and joins them with CR LF after every
  // line. Progress gets the bytes read so far in this answer. Lines may be of any
  // length: the answer as a whole is bounded by MaxAnswerBytes, and in time by the
  // stream's answer allowance (TMailStream::BeginAnswer). SizeHint: the answer's
  // expected size, when known, so a large message is not copied as its text grows.
  std::string ReadLines(const std::function<void(int64_t)>& Progress = {}, int64_t SizeHint = 0);
  // Like ReadLines, but hands the answer's text to Sink as it arrives, in pieces (runs
  // of whole lines, each line ending with CR LF), instead of keeping it: a large message
  // goes on without ever being whole in memory. Returns the bytes of the answer's text.
  int64_t ReadLinesTo(const std::function<void(std::string_view)>& Sink,
                      const std::function<void(int64_t)>& Progress = {});

  // When set, gets every command sent ("C: ...", the password masked) and every
  // status line received ("S: ..."); the lines of multi-line answers are not shown.
  // The argument of "AUTH mechanism ..." (a token) is masked as well.
  std::function<void(const std::string&)> OnTranscript;

  // Largest multi-line answer accepted, in bytes (a runaway server must not
  // exhaust memory).
  int64_t MaxAnswerBytes = int64_t{512} * 1024 * 1024;

 private:
  void Show(const std::string& Command);           // to the transcript, the password masked
  TPop3Reply ParseReply(const std::string& line);  // "+OK" / "-ERR", anything else raises

  std::unique_ptr<TMailStream> FStream;
};

// True when the lines of a CAPA answer list the capability Name (case ignored).
bool Pop3HasCapability(const std::string& CapaLines, const std::string& Name);

// Parses a whole unsigned decimal number that fits in 32 bits; false otherwise.
bool ParsePop3Number(const std::string& Text, int32_t& Value);
