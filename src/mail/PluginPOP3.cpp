#include "mail/PluginPOP3.h"

#include <strings.h>

#include "mail/ConnectionError.h"

TPop3Security ParsePop3Security(const std::string& Value) {
  if (strcasecmp(Value.c_str(), "starttls") == 0) return TPop3Security::StartTls;
  if (strcasecmp(Value.c_str(), "implicit") == 0) return TPop3Security::Implicit;
  if (strcasecmp(Value.c_str(), "off") == 0) return TPop3Security::Off;
  return TPop3Security::Auto;
}

// Interim: the client lands in the next commit.
class TPluginPOP3::TClient {};

TPluginPOP3::TPluginPOP3(TUserInterface* UI) : FUI(UI) { PluginName = "POP3"; }
TPluginPOP3::~TPluginPOP3() = default;
void TPluginPOP3::Protocols(TShortString& Buffer) { Buffer.Assign("POP3:110"); }
void TPluginPOP3::Connect(const std::string&, int32_t, const std::string&, const std::string&,
                          const std::string&, int32_t) {
  throw EConnectionError("POP3 is not available yet");
}
void TPluginPOP3::Disconnect() {}
bool TPluginPOP3::Connected() { return false; }
int32_t TPluginPOP3::CheckMessages() { throw EConnectionError("Not connected"); }
bool TPluginPOP3::RetrieveHeader(int32_t, char*&) { throw EConnectionError("Not connected"); }
bool TPluginPOP3::RetrieveRaw(int32_t, char*&) { throw EConnectionError("Not connected"); }
bool TPluginPOP3::RetrieveTop(int32_t, int32_t, char*&) { throw EConnectionError("Not connected"); }
int32_t TPluginPOP3::RetrieveMsgSize(int32_t) { throw EConnectionError("Not connected"); }
bool TPluginPOP3::UIDL(char*&, int32_t) { throw EConnectionError("Not connected"); }
bool TPluginPOP3::Delete(int32_t) { throw EConnectionError("Not connected"); }
void TPluginPOP3::SetOnWork(TWorkCountEvent Event) { OnWork = Event; }
