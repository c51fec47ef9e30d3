#include "filter/ArchiveLater.h"

#include <memory>
#include <string>
#include <string_view>

#include "filter/JunkArchive.h"
#include "mail/MessageBatch.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

void RecordArchiveFailure(TPopMain& main, TCheckRun& run, int accountId, int msgNum) {
  TArchiveCopy& copy = run.Copies[msgNum];
  copy.State = TArchiveCopy::TState::Failed;
  if (const int account = main.Accounts.NumberOf(accountId)) RemoveJunkEntry(main, account, copy.FileName);
  run.Problem = "Message " + std::to_string(msgNum) + " could not be archived (" + copy.Why +
                "); it stays on the server.";
}

namespace {
// The archive copy of one message of the stream, written as it arrives.
class TArchiveSink : public TMessageSink {
 public:
  TArchiveSink(TPopMain& main, TCheckRun& run, int accountId, int msgNum)
      : FMain(main), FRun(run), FAccountId(accountId), FMsgNum(msgNum), FWriter(main) {}

  void Write(std::string_view piece) override {
    if (!FDone) FWriter.Write(piece);
  }

  void Done(bool ok) override {
    if (FDone) return;
    FDone = true;
    try {
      TArchiveCopy& copy = FRun.Copies[FMsgNum];
      const int account = FMain.Accounts.NumberOf(FAccountId);
      if (!ok || account == 0) {
        copy.Why = ok ? "the account was removed" : "the server did not send it";
      } else if (FWriter.Finish(account, copy).empty()) {
        return;
      }
      RecordArchiveFailure(FMain, FRun, FAccountId, FMsgNum);
    } catch (...) {
      // runs inside the stream: what cannot be recorded leaves the copy pending, and
      // the deletion gate keeps a message with a pending copy on the server
    }
  }

 private:
  TPopMain& FMain;
  TCheckRun& FRun;
  int FAccountId;
  int FMsgNum;
  TJunkCopyWriter FWriter;
  bool FDone = false;
};
}  // namespace

bool ArchiveMessageLater(TPopMain& main, TCheckRun& run, int accountId, int msgNum) {
  if (!run.Stream || !run.Stream->Streaming()) return false;
  run.Stream->FetchWhole(msgNum, std::make_shared<TArchiveSink>(main, run, accountId, msgNum));
  return true;
}
