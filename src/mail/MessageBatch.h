#pragma once
// TMessageBatch: the optional fast path of a protocol object for work on many
// messages in one connection. The account check and the deletion use it when the
// account's protocol object offers one (TPluginProtocol::Batch); protocol plug-ins
// offer none and are driven by the per-message operations alone.
//
// A batch belongs to the open connection: it starts empty with every Connect, and
// what it learnt (the listings, the server's capabilities) ends with the connection.
// Failures raise EConnectionError, as the per-message operations do.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How much of a message a fetch reads.
enum class TFetchKind {
  Header,  // the header lines alone
  Top,     // the header, the blank line and the first Lines lines of the body
  Raw      // the whole message
};

struct TFetchRequest {
  int32_t MsgNum = 0;
  TFetchKind Kind = TFetchKind::Header;
  int32_t Lines = 0;  // body lines for Top
};

struct TFetchResult {
  int32_t MsgNum = 0;
  bool Ok = false;   // false: the server refused the message ("-ERR"); Text is empty
  std::string Text;  // lines joined with CR LF after every line (Header: the header lines only)
};

// Where FetchWhole hands a whole message as it arrives. Neither call may throw: they
// run inside the reading of the connection.
class TMessageSink {
 public:
  virtual ~TMessageSink() = default;
  // The next piece of the message's text: the lines as the server sent them, dot
  // stuffing removed, each line ending with CR LF.
  virtual void Write(std::string_view Piece) = 0;
  // Called once, at the end: Ok when the whole message arrived; false when the server
  // refused it or the connection failed first (the pieces written are then not the
  // whole message).
  virtual void Done(bool Ok) = 0;
};

class TMessageBatch {
 public:
  virtual ~TMessageBatch() = default;

  // Reads the sizes of the whole mailbox and, with Uids, its unique ids, each listing
  // once per connection (a unique-id listing the connection already read is reused).
  // From then on the size and unique id of one message are answered from them,
  // without a round trip. Returns false when the server has no unique-id listing
  // (the sizes are still used).
  virtual bool LoadListings(bool Uids) = 0;

  // Starts reading the messages of Requests, in that order. With a server that
  // allows it, the commands are sent ahead of the answers, as many as the
  // connection's send buffer holds (the requests of an ordinary mailbox in one
  // write); otherwise one at a time.
  virtual void Fetch(const std::vector<TFetchRequest>& Requests) = 0;
  // The next message of the stream, in the order of Fetch. A refused message comes
  // back with Ok false and the rest go on.
  virtual TFetchResult Next() = 0;
  // True while Fetch has messages that Next has not handed back, or fetches or
  // deletions are outstanding.
  virtual bool Streaming() const = 0;

  // Reads message MsgNum whole as soon as the stream allows, ahead of the fetches
  // not yet sent, into Sink as it arrives. Sink's Done is called once: before Next
  // hands back a later message, in Finish, or (false) when the connection fails first.
  // Without a stream under way the message is read at once.
  virtual void FetchWhole(int32_t MsgNum, std::shared_ptr<TMessageSink> Sink) = 0;

  // Marks MsgNum for deletion; the command is sent ahead when the server allows it.
  // The answers are read by Finish.
  virtual void Delete(int32_t MsgNum) = 0;

  // Reads every outstanding answer (the fetches Next was not asked for are dropped,
  // the callbacks of FetchWhole run) and ends the stream. A refused deletion raises
  // once every answer is read.
  virtual void Finish() = 0;
};
