#pragma once
// TPluginIMAP: the built-in IMAP protocol (RFC 3501) on the same socket + TLS stream
// as POP3, behind the same protocol interface, so the check, the filter, the archive,
// the deletion gate and the commands serve an IMAP account as they serve a POP3 one.
//
// One folder per account (Folder, "INBOX" unless set). The connection opens the
// folder read-only (EXAMINE) and takes the UIDs of its messages once: message number
// n of the connection is the n-th of them, whatever other programs do meanwhile, and
// its unique id is "UIDVALIDITY.UID", so a folder whose UIDVALIDITY changed has only
// new ids. Messages are read with BODY.PEEK, which never sets \Seen.
//
// Delete only records the message; the deletions take effect as the connection is
// closed (as POP3's do with QUIT): the folder is opened read-write, the messages are
// flagged \Deleted and removed with UID EXPUNGE, which leaves alone what other
// programs flagged. A server without UIDPLUS gets a plain EXPUNGE only when no other
// message of the folder is flagged; otherwise ours stay flagged and Disconnect raises
// to say so. With Disposal Junk or Trash the messages are moved to the server's
// special-use folder instead (MOVE, or COPY and the deletion above). A connection
// dropped while anything is under way (Stop) commits nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/MailStream.h"
#include "mail/PluginPOP3.h"
#include "mail/PluginProtocol.h"

class TIdleHook;
class TImapClient;
struct TImapResponse;

// What leaving the folder means for a message the program removes (account key
// "JunkAction").
enum class TImapDisposal { Delete, Junk, Trash };
TImapDisposal ParseImapDisposal(const std::string& Value);

// A folder of the server as LIST gives it.
struct TImapFolder {
  std::string Name;        // decoded for display (UTF-8)
  std::string Wire;        // as the server spells it (modified UTF-7)
  std::string SpecialUse;  // "\Junk", "\Trash", ... or empty
  bool Selectable = true;
};

class TPluginIMAP : public TPluginProtocol {
 public:
  explicit TPluginIMAP(TIdleHook* Idle = nullptr);
  ~TPluginIMAP() override;

  // Set before Connect (ConnectAccount does), like the POP3 object's.
  TPop3Security Security =
      TPop3Security::Auto;  // Auto: TLS on connect on port 993, else STARTTLS when offered
  bool TlsSeenBefore = false;
  std::string Folder = "INBOX";  // UTF-8, as the user sees it
  TImapDisposal Disposal = TImapDisposal::Delete;
  // False: Connect opens the folder without reading its listing (a connection that
  // only waits for changes has no use for it).
  bool ListOnConnect = true;
  // Set before Connect: the password is an OAuth2 access token, sent with AUTHENTICATE
  // (OAUTHBEARER or XOAUTH2, as the server offers; the initial response on the command
  // line with SASL-IR). A refused token raises EOAuthRefused (mail/Sasl.h).
  bool OAuth2 = false;
  // The login mechanism of the last Connect ("LOGIN", "PLAIN", "OAUTHBEARER", "XOAUTH2";
  // empty for a server that logged in the connection itself).
  std::string Mechanism;

  void Protocols(TShortString& Buffer) override;
  void Connect(const std::string& Server, int32_t Port, const std::string& Protocol,
               const std::string& UserName, const std::string& Password, int32_t TimeoutMs) override;
  void Disconnect() override;
  bool Connected() override;
  int32_t CheckMessages() override;
  bool RetrieveHeader(int32_t MsgNum, char*& Text) override;
  bool RetrieveRaw(int32_t MsgNum, char*& Text) override;
  bool RetrieveTop(int32_t MsgNum, int32_t Lines, char*& Text) override;
  int32_t RetrieveMsgSize(int32_t MsgNum) override;
  bool UIDL(char*& Text, int32_t MsgNum) override;
  bool Delete(int32_t MsgNum) override;
  void SetOnWork(TWorkCountEvent Event) override;
  TMessageBatch* Batch() override;

  bool Secured() const;
  TTlsInfo TlsInfo() const;
  // The folders of the server (LIST "" "*"), on the open connection.
  std::vector<TImapFolder> ListFolders();
  // The capabilities the server gave after the login, upper case.
  const std::set<std::string>& Capabilities() const { return FCaps; }
  uint32_t UidValidity() const { return FValidity; }

  // IDLE (RFC 2177) on the open folder, for a connection that only waits for changes.
  // StartIdle sends IDLE and reads up to the server's "+"; WaitIdle reads one response
  // while idling (it waits as long as the stream lets it: the idle hook ends the wait
  // by throwing or by closing the connection); EndIdle sends DONE and reads up to the
  // command's end. Each returns true when the folder changed (EXISTS or EXPUNGE) in
  // what it read. A server that ends the connection (BYE) raises.
  bool StartIdle();
  bool WaitIdle();
  bool EndIdle();

  std::function<void(const std::string&)> OnTranscript;
  std::function<std::unique_ptr<TMailStream>()> StreamFactory;

 private:
  class TBatch;
  class TBusy;
  friend class TBatch;

  TImapClient& Client();
  void Untagged(TImapResponse& r);
  void TakeCode(const std::string& code);
  void NegotiateStartTls();
  void LogIn(const std::string& UserName, const std::string& Password);
  void LogInOAuth(const std::string& UserName, const std::string& Token, const std::string& Server,
                  int32_t Port);
  void OpenFolder(const std::string& LoginTag);
  void ReadListing(const TImapResponse& r);
  bool IdleResponse(TImapResponse& r);
  uint32_t UidOf(int32_t MsgNum) const;  // raises when not listed
  void LoadSizesFrom(int32_t MsgNum);
  bool FetchOne(int32_t MsgNum, const std::string& Items, std::string& Text, bool HeaderOnly,
                int32_t TopLines);
  void Commit();
  std::string TargetFolder();
  void ReportWork(int64_t Bytes);

  TIdleHook* FIdle;
  int FBusy = 0;
  std::unique_ptr<TImapClient> FClient;
  std::unique_ptr<TBatch> FBatch;
  std::set<std::string> FCaps;
  std::string FWireFolder;
  uint32_t FValidity = 0;
  bool FReadWrite = false;
  std::vector<uint32_t> FUids;         // message n is FUids[n-1]
  std::map<uint32_t, int32_t> FSizes;  // by UID; known sizes only
  std::vector<uint32_t> FToRemove;     // Delete was called for these, in order
  std::set<uint32_t> FRemoveSet;
  std::string FIdleTag;  // the IDLE command under way
};

// The header lines of a message text: everything before the first empty line, each
// line ending with CR LF.
std::string ImapHeaderPart(const std::string& Text);
// The text with every line ending as CR LF: a bare LF becomes one, as POP3's lines do
// (a CR alone stays what it is).
std::string ImapCrlfText(std::string Text);
