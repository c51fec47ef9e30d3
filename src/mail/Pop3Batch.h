#pragma once
// TPop3Batch: the fast path of the built-in POP3 (TMessageBatch) on one connection.
// It knows the server's capabilities (CAPA after the login: brought by a pipelined
// login, or asked once when a batch is used), keeps the mailbox's size and unique-id
// listings once they are read (a pipelined login brings both), and drives a TPop3Pipeline for fetches and deletions.
// TPluginPOP3 owns it, hands it the connection on Connect and asks it for sizes and
// ids once the listings are loaded.
//
// Answers to one message are taken from the listings exactly as the server would
// give them: a number the listing lacks, or one deleted in this connection, is
// refused ("-ERR").
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mail/MessageBatch.h"
#include "mail/Pop3Pipeline.h"

class TPop3Client;

class TPop3Batch : public TMessageBatch {
 public:
  // Busy counts operations under way on the connection (see TPluginPOP3).
  explicit TPop3Batch(int& Busy) : FBusy(Busy) {}
  ~TPop3Batch() override;

  // Starts afresh on a new connection (nullptr: none). Callbacks still waiting
  // are told their fetch failed.
  void Reset(TPop3Client* Client);
  // Receives the byte count of every answer being read (the progress callback).
  std::function<void(int64_t)> Progress;

  bool LoadListings(bool Uids) override;
  void Fetch(const std::vector<TFetchRequest>& Requests) override;
  TFetchResult Next() override;
  bool Streaming() const override;
  void FetchWhole(int32_t MsgNum, std::shared_ptr<TMessageSink> Sink) override;
  void Delete(int32_t MsgNum) override;
  void Finish() override;

  // For the per-message operations of TPluginPOP3:
  // The unique-id listing just read by a "UIDL" command; LoadListings reuses it.
  void RememberUidListing(const std::string& Lines);
  // What a pipelined login learnt (TPluginPOP3::Connect): the lines of the CAPA
  // answer after the login (empty when refused) and the mailbox's unique-id listing.
  void AdoptCapabilities(const std::string& CapaLines);
  void AdoptUidListing(const std::string& Lines);
  // The size listing (the lines of a LIST answer) read in the login's flight.
  void AdoptSizeListing(const std::string& Lines);
  // The number of messages the size listing holds, without those deleted in this
  // connection: the mailbox's count, as STAT would give it.
  int32_t ListedCount() const;
  // True once any message was marked for deletion in this connection.
  bool AnyDeleted() const { return !FDeleted.empty(); }
  bool AnswersSizes() const { return FHaveSizes; }
  bool AnswersUids() const { return FHaveUids; }
  // The size of MsgNum from the listing, -1 when the listing's size is not a number;
  // raises as "-ERR" would when MsgNum is not listed or was deleted.
  int32_t Size(int32_t MsgNum) const;
  // The listing line of MsgNum ("number uid"); false when not listed or deleted.
  bool UidLine(int32_t MsgNum, std::string& Line) const;
  // The whole unique-id listing without the messages deleted in this connection.
  std::string UidListing() const;
  // A message marked for deletion in this connection (also through a plain DELE).
  void MarkDeleted(int32_t MsgNum) { FDeleted.insert(MsgNum); }
  // True while deletions were sent but Finish has not confirmed them: a connection
  // closed now must be dropped without QUIT, so none of them takes effect.
  bool DeletionsOpen() const { return FDeletionsOpen; }
  // Before a command of its own: reads the answers in flight (kept for Next; the
  // callbacks due run), so the next answer read is that command's.
  void Settle();
  // The connection is gone or is being dropped: every waiting callback is told its
  // fetch failed and nothing is outstanding any more.
  void Abandon();

 private:
  enum class TEntryKind { Fetch, Whole, Delete };
  struct TEntry {
    TEntryKind Kind = TEntryKind::Fetch;
    int32_t MsgNum = 0;
    TFetchKind Fetch = TFetchKind::Header;
    std::shared_ptr<TMessageSink> Sink;  // Whole: where the message goes
  };
  class TBusy;

  TPop3Client& Client();
  bool Pipelining();
  uint64_t Add(TEntry Entry);
  // The listed size of MsgNum, 0 when unknown (a hint for reading its answer).
  int64_t ListedSize(int32_t MsgNum) const;
  // Reads one answer and handles it: a fetch is kept for Next, a callback runs, a
  // refused deletion is remembered. A connection failure abandons the batch.
  void Pump(bool SendMore);
  // Sends what the window allows; a connection failure abandons the batch.
  void Push();
  void ReadListing(std::string& Lines, bool& Ok);

  int& FBusy;
  TPop3Client* FClient = nullptr;
  std::unique_ptr<TPop3Pipeline> FPipe;
  bool FCapaKnown = false;
  bool FPipelining = false;
  bool FHaveSizes = false;
  bool FHaveUids = false;
  bool FHaveUidListing = false;
  std::string FUidListing;                      // the last "UIDL" listing of the connection
  std::unordered_map<int32_t, int32_t> FSizes;  // LIST: number -> size (-1: not a number)
  std::map<int32_t, std::string> FUids;         // UIDL: number -> listing line
  std::unordered_set<int32_t> FDeleted;
  uint64_t FNextId = 1;
  std::unordered_map<uint64_t, TEntry> FEntries;  // by pipeline id, for commands not yet answered
  std::deque<TFetchResult> FReady;                // fetched, not yet handed back by Next
  size_t FFetchesOpen = 0;                        // fetches Next has not handed back yet
  bool FDeletionsOpen = false;
  std::string FDeleteError;  // the first refused deletion
};

// The header lines of a TOP answer: everything before the first empty line.
std::string Pop3HeaderPart(const std::string& Lines);
