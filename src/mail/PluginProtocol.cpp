/*
 * Forwards each protocol operation to the loaded library's export when its pointer is set, and
 * otherwise returns that operation's fixed default. Strings go out as NUL-terminated pointers, out
 * texts come back through the address of the caller's pointer, and Boolean results pass through
 * ExportBool. ClearEntryPoints sets every pointer back to nullptr, so all operations fall back to
 * their defaults.
 */
#include "mail/PluginProtocol.h"

#include "mail/ConnectionError.h"

namespace {
// A Boolean result of an export: only the low 8 bits count.
bool ExportBool(tw_bool value) { return (value & 0xFF) != 0; }
}  // namespace

void TPluginProtocol::Protocols(TShortString& Buffer) {
  // The first byte is zeroed before the call, so a missing export, or one that writes nothing,
  // leaves the empty default.
  Buffer.Data[0] = 0;
  if (ProtocolsProc) ProtocolsProc(Buffer.Data);
}

void TPluginProtocol::Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
                              const std::string& UserName, const std::string& Password, int32_t TimeoutMs) {
  if (!ConnectProc) throw EPluginError("Plug-in Error: No Protocol to use in Connect");
  // The c_str pointers stay valid only for the duration of this call.
  ConnectProc(Server.c_str(), Port, Protocol.c_str(), UserName.c_str(), Password.c_str(), TimeoutMs);
}

void TPluginProtocol::Disconnect() {
  if (DisconnectProc) DisconnectProc();
}

// Only the low byte counts, so a raw result of 0x100 reads as false.
bool TPluginProtocol::Connected() { return ConnectedProc ? ExportBool(ConnectedProc()) : false; }

// -1 keeps a missing export apart from an empty mailbox, which gives 0.
int32_t TPluginProtocol::CheckMessages() { return CheckMessagesProc ? CheckMessagesProc() : -1; }

bool TPluginProtocol::RetrieveHeader(int32_t MsgNum, char*& Text) {
  // Without the export, Text is left as the caller set it, normally nullptr, so there is nothing
  // to free.
  return RetrieveHeaderProc ? ExportBool(RetrieveHeaderProc(MsgNum, &Text)) : false;
}

bool TPluginProtocol::RetrieveRaw(int32_t MsgNum, char*& Text) {
  return RetrieveRawProc ? ExportBool(RetrieveRawProc(MsgNum, &Text)) : false;
}

bool TPluginProtocol::RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text) {
  return RetrieveTopProc ? ExportBool(RetrieveTopProc(MsgNum, Lines, &Text)) : false;
}

int32_t TPluginProtocol::RetrieveMsgSize(int32_t MsgNum) {
  return RetrieveMsgSizeProc ? RetrieveMsgSizeProc(MsgNum) : -1;
}

bool TPluginProtocol::UIDL(char*& Text, int32_t MsgNum) {
  return UIDLProc ? ExportBool(UIDLProc(&Text, MsgNum)) : false;
}

bool TPluginProtocol::Delete(int32_t MsgNum) { return DeleteProc ? ExportBool(DeleteProc(MsgNum)) : false; }

void TPluginProtocol::SetOnWork(TWorkCountEvent Event) {
  OnWork = Event;  // kept so the callback can be given again after a reload
  // The event is stored even when the library lacks the export.
  if (SetOnWorkProc) SetOnWorkProc(Event.Code, Event.Context);
}

const char* TPluginProtocol::LastErrorMsg() { return LastErrorMsgProc ? LastErrorMsgProc() : nullptr; }

void TPluginProtocol::ClearEntryPoints() {
  TPlugin::ClearEntryPoints();
  ProtocolsProc = nullptr;
  // With every pointer cleared, each operation returns its default instead of calling into the
  // library.
  ConnectProc = nullptr;
  DisconnectProc = nullptr;
  ConnectedProc = nullptr;
  CheckMessagesProc = nullptr;
  RetrieveHeaderProc = nullptr;
  RetrieveRawProc = nullptr;
  RetrieveTopProc = nullptr;
  RetrieveMsgSizeProc = nullptr;
  UIDLProc = nullptr;
  DeleteProc = nullptr;
  SetOnWorkProc = nullptr;
  LastErrorMsgProc = nullptr;
}
