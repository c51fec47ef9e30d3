#pragma once
// The fast path of one pass of an account check over its messages: when the
// account's protocol object has a batch (TPluginProtocol::Batch), the size and
// unique-id listings are read once, and the messages the pass will read are
// requested ahead, each with the retrieval its size calls for, so that
// ProcessNewMessage takes them from the stream in order (run.Stream). Without a
// batch, or with nothing to read, nothing is asked and the per-message
// operations serve as before.
#include <vector>

class TPopMain;
class TMessageBatch;
struct TCheckRun;

class TMessageStream {
 public:
  // Starts the stream for msgNums of account accountNum, in that order. Connection
  // errors of the listings pass to the caller.
  TMessageStream(TPopMain& main, TCheckRun& run, int accountNum, const std::vector<int>& msgNums);
  ~TMessageStream();
  TMessageStream(const TMessageStream&) = delete;
  TMessageStream& operator=(const TMessageStream&) = delete;

  // Reads what is still outstanding (whole messages fetched for the junk archive)
  // and ends the stream; the messages the pass did not take are dropped.
  void Finish();

 private:
  TCheckRun& FRun;
  TMessageBatch* FBatch = nullptr;
};
