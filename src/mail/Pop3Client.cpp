#include "mail/Pop3Client.h"

#include <limits>

#include "mail/ConnectionError.h"

namespace {
// A server line quoted in an error message: cut short and without control characters.
std::string Quote(const std::string& line) {
  std::string out;
  for (char c : line.substr(0, 120)) out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
  if (line.size() > 120) out += "...";
  return out;
}
}  // namespace

bool ParsePop3Number(const std::string& Text, int32_t& Value) {
  if (Text.empty() || Text.size() > 10) return false;
  int64_t v = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > std::numeric_limits<int32_t>::max()) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

TPop3Client::TPop3Client(std::unique_ptr<TMailStream> Stream) : FStream(std::move(Stream)) {}

void TPop3Client::SendCommand(const std::string& Command) {
  if (OnTranscript) OnTranscript(Command.rfind("PASS ", 0) == 0 ? "C: PASS ********" : "C: " + Command);
  FStream->Write(Command + "\r\n");
}

void TPop3Client::SendCommands(const std::vector<std::string>& Commands) {
  std::string text;
  for (const std::string& c : Commands) {
    if (OnTranscript) OnTranscript("C: " + c);
    text += c;
    text += "\r\n";
  }
  if (!text.empty()) FStream->Write(text);
}

TPop3Reply TPop3Client::ReadReply() {
  std::string line = FStream->ReadLine();
  if (OnTranscript) OnTranscript("S: " + line);
  TPop3Reply reply;
  if (line.compare(0, 3, "+OK") == 0) {
    reply.Ok = true;
    reply.Text = line.substr(3);
  } else if (line.compare(0, 4, "-ERR") == 0) {
    reply.Text = line.substr(4);
  } else {
    throw EConnectionError("Unexpected reply from the server: " + Quote(line), TConnectionErrorKind::Protocol);
  }
  if (!reply.Text.empty() && reply.Text[0] == ' ') reply.Text.erase(0, 1);
  return reply;
}

TPop3Reply TPop3Client::Command(const std::string& Command) {
  SendCommand(Command);
  return ReadReply();
}

TPop3Reply TPop3Client::CommandOk(const std::string& Command) {
  TPop3Reply reply = this->Command(Command);
  if (!reply.Ok) throw EConnectionError(reply.Text.empty() ? "-ERR" : reply.Text, TConnectionErrorKind::ServerError);
  return reply;
}

std::string TPop3Client::ReadLines(const std::function<void(int64_t)>& Progress) {
  std::string text;
  int64_t received = 0;
  int64_t reported = 0;
  for (;;) {
    std::string line = FStream->ReadLine();
    received += static_cast<int64_t>(line.size()) + 2;
    if (line == ".") break;
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.') line.erase(0, 1);
    if (received > MaxAnswerBytes) {
      FStream->Close();  // the rest of the answer cannot be skipped cheaply
      throw EConnectionError("The server's answer is too large.", TConnectionErrorKind::Protocol);
    }
    text += line;
    text += "\r\n";
    // Report in steps, so a slow progress handler does not slow the transfer.
    if (Progress && received - reported >= 4096) {
      reported = received;
      Progress(received);
    }
  }
  if (Progress && received != reported) Progress(received);
  return text;
}
