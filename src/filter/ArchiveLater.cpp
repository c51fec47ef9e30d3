#include "filter/ArchiveLater.h"

#include <algorithm>
#include <string>
#include <vector>

#include "filter/JunkArchive.h"
#include "mail/MessageBatch.h"
#include "model/JunkEntry.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

bool ArchiveMessageLater(TPopMain& main, TCheckRun& run, int account, int msgNum, const TJunkEntry& entry) {
  (void)account;
  if (!run.Stream || !run.Stream->Streaming()) return false;
  EnsureJunkFolder(main);
  TCheckRun* pending = &run;
  run.Stream->FetchWhole(msgNum, [&main, pending, msgNum, entry](bool ok, const std::string& text) {
    std::vector<std::string> lines;
    if (ok) lines = SplitLines(text);
    lines.push_back(".");
    if (!ok) {
      // No copy, no deletion: the message stays on the server.
      auto& queue = pending->DeleteList;
      queue.erase(std::remove(queue.begin(), queue.end(), msgNum), queue.end());
    }
    WriteJunkFile(main, entry, lines);
  });
  return true;
}
