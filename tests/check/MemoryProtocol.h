#pragma once
// A mailbox held in memory behind the protocol interface, for tests of the check's
// decisions (scheduler, queue, flags) where no network behaviour is under test; the
// network paths are tested against Dovecot and the scripted server. It records the
// commands in POP3 terms so tests can see what a check would send.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mail/ConnectionError.h"
#include "mail/PluginProtocol.h"

class TMemoryProtocol : public TPluginProtocol {
 public:
  struct TMessage {
    std::string Uid;
    std::string Text;
  };
  std::vector<TMessage> Messages;
  std::vector<std::string> Commands;
  bool HasUidl = true;
  bool FailConnect = false;
  bool Open = false;

  void Connect(const std::string&, int32_t, const std::string&, const std::string&, const std::string&,
               int32_t) override {
    Commands.push_back("CONNECT");
    if (FailConnect) throw EConnectionError("Connection refused");
    Open = true;
  }
  void Disconnect() override {
    if (Open) Commands.push_back("QUIT");
    Open = false;
  }
  bool Connected() override { return Open; }
  int32_t CheckMessages() override {
    Commands.push_back("STAT");
    return static_cast<int32_t>(Messages.size());
  }
  bool RetrieveHeader(int32_t n, char*& text) override {
    Commands.push_back("TOP " + std::to_string(n) + " 0");
    return Give(n, text, true);
  }
  bool RetrieveRaw(int32_t n, char*& text) override {
    Commands.push_back("RETR " + std::to_string(n));
    return Give(n, text, false);
  }
  bool RetrieveTop(int32_t n, int32_t lines, char*& text) override {
    Commands.push_back("TOP " + std::to_string(n) + " " + std::to_string(lines));
    return Give(n, text, false);
  }
  int32_t RetrieveMsgSize(int32_t n) override {
    Commands.push_back("LIST " + std::to_string(n));
    return Valid(n) ? static_cast<int32_t>(Messages[n - 1].Text.size()) : -1;
  }
  bool UIDL(char*& text, int32_t n) override {
    Commands.push_back(n < 0 ? "UIDL" : "UIDL " + std::to_string(n));
    if (!HasUidl || (n >= 0 && !Valid(n))) return false;
    std::string out;
    if (n >= 0) out = std::to_string(n) + " " + Messages[n - 1].Uid + "\r\n";
    for (size_t i = 0; n < 0 && i < Messages.size(); ++i)
      out += std::to_string(i + 1) + " " + Messages[i].Uid + "\r\n";
    text = strdup(out.c_str());
    return true;
  }
  bool Delete(int32_t n) override {
    Commands.push_back("DELE " + std::to_string(n));
    return true;
  }

  // Commands that read or delete a single message (LIST n, TOP, RETR, UIDL n, DELE).
  int PerMessageCommands() const {
    int count = 0;
    for (const auto& c : Commands)
      if (c.rfind("LIST ", 0) == 0 || c.rfind("TOP ", 0) == 0 || c.rfind("RETR ", 0) == 0 ||
          c.rfind("UIDL ", 0) == 0 || c.rfind("DELE ", 0) == 0)
        ++count;
    return count;
  }

 private:
  bool Valid(int32_t n) const { return n >= 1 && n <= static_cast<int32_t>(Messages.size()); }
  bool Give(int32_t n, char*& text, bool headerOnly) {
    if (!Valid(n)) return false;
    std::string t = Messages[n - 1].Text;
    if (headerOnly) {
      const size_t end = t.find("\r\n\r\n");
      if (end != std::string::npos) t = t.substr(0, end + 2);
    }
    text = strdup(t.c_str());
    return true;
  }
};
