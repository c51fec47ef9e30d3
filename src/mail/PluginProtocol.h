#pragma once
// TPluginProtocol: the one interface through which every mailbox is reached.
// A protocol plug-in is an instance of this class itself: each operation calls
// the library's export when present and otherwise gives the documented default.
// The built-in POP3 (TPluginPOP3) overrides operations 0 to 11.
//
// Out texts: the object allocates a NUL-terminated text, lines separated by
// CR LF, and stores it in the caller's pointer; the caller initialises the
// pointer to nullptr and releases a non-null one once with FreePChar (or
// TakeText) on the same object.
#include <cstdint>
#include <string>

#include "mail/Plugin.h"
#include "mail/ShortString.h"

class TMessageBatch;

// The progress callback: Code(Context, bytes received so far in this transfer).
// A nullptr Code means no callback.
struct TWorkCountEvent {
  tw_work_fn Code = nullptr;
  void* Context = nullptr;
  void operator()(int32_t count) const {
    if (Code) Code(Context, count);
  }
};

class TPluginProtocol : public TPlugin {
 public:
  TPluginProtocol() { PluginType = 1; }

  TWorkCountEvent OnWork;  // the installed callback (a plug-in also keeps its own copy)

  // Entry points of a protocol plug-in, nullptr when the library lacks them.
  tw_protocols_fn ProtocolsProc = nullptr;
  tw_connect_fn ConnectProc = nullptr;
  tw_disconnect_fn DisconnectProc = nullptr;
  tw_connected_fn ConnectedProc = nullptr;
  tw_check_messages_fn CheckMessagesProc = nullptr;
  tw_retrieve_header_fn RetrieveHeaderProc = nullptr;
  tw_retrieve_raw_fn RetrieveRawProc = nullptr;
  tw_retrieve_top_fn RetrieveTopProc = nullptr;
  tw_retrieve_msg_size_fn RetrieveMsgSizeProc = nullptr;
  tw_uidl_fn UIDLProc = nullptr;
  tw_delete_fn DeleteProc = nullptr;
  tw_set_on_work_fn SetOnWorkProc = nullptr;
  tw_last_error_msg_fn LastErrorMsgProc = nullptr;

  // 0: the offered protocols as "NAME:port" items separated by commas.
  // Default: empty buffer.
  virtual void Protocols(TShortString& Buffer);
  // 1: opens a connection and logs in. Default: raises EPluginError
  // "Plug-in Error: No Protocol to use in Connect".
  virtual void Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
                       const std::string& UserName, const std::string& Password, int32_t TimeoutMs);
  // 2: closes the connection (deletions take effect). Default: nothing.
  virtual void Disconnect();
  // 3: a connection is open. Default: false.
  virtual bool Connected();
  // 4: number of messages in the mailbox. Default: -1.
  virtual int32_t CheckMessages();
  // 5: header lines of message MsgNum. Default: false.
  virtual bool RetrieveHeader(int32_t MsgNum, char*& Text);
  // 6: the whole message. Default: false.
  virtual bool RetrieveRaw(int32_t MsgNum, char*& Text);
  // 7: header, blank line and the first Lines lines of the body. Default: false.
  virtual bool RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text);
  // 8: size of message MsgNum in bytes, -1 when unknown. Default: -1.
  virtual int32_t RetrieveMsgSize(int32_t MsgNum);
  // 9: "number uid" lines, all messages for MsgNum -1. false: no unique ids. Default: false.
  virtual bool UIDL(char*& Text, int32_t MsgNum);
  // 10: marks message MsgNum for deletion. Default: false.
  virtual bool Delete(int32_t MsgNum);
  // 11: installs the progress callback (Code nullptr removes it). Default: nothing.
  virtual void SetOnWork(TWorkCountEvent Event);
  // 12: the last error, or nullptr. Owned by the object. Default: nullptr.
  virtual const char* LastErrorMsg();

  // The fast path for many messages in one connection, or nullptr: protocol
  // plug-ins have none and are driven by the operations above alone.
  virtual TMessageBatch* Batch() { return nullptr; }

  void ClearEntryPoints() override;
};
