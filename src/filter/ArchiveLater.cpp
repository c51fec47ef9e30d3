#include "filter/ArchiveLater.h"

#include <string>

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

bool ArchiveMessageLater(TPopMain& main, TCheckRun& run, int accountId, int msgNum) {
  if (!run.Stream || !run.Stream->Streaming()) return false;
  TCheckRun* pending = &run;
  run.Stream->FetchWhole(msgNum, [&main, pending, accountId, msgNum](bool ok, const std::string& text) {
    // This runs inside the stream: it records what happened and never throws.
    TArchiveCopy& copy = pending->Copies[msgNum];
    const int account = main.Accounts.NumberOf(accountId);
    if (!ok || account == 0) {
      copy.Why = ok ? "the account was removed" : "the server did not send it";
    } else if (StoreJunkCopy(main, account, copy, text).empty()) {
      return;
    }
    RecordArchiveFailure(main, *pending, accountId, msgNum);
  });
  return true;
}
