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
  if (!run.Stream || !run.Stream->Streaming()) return false;
  EnsureJunkFolder(main);
  TCheckRun* pending = &run;
  run.Stream->FetchWhole(msgNum, [&main, pending, account, msgNum, entry](bool ok, const std::string& text) {
    if (!ok) {
      // No copy, no deletion and no junk entry: the message stays on the server.
      auto& queue = pending->DeleteList;
      queue.erase(std::remove(queue.begin(), queue.end(), msgNum), queue.end());
      auto& archived = pending->Archived;
      archived.erase(std::remove(archived.begin(), archived.end(), msgNum), archived.end());
      RemoveJunkEntry(main, account, entry.FileName);
      pending->Problem = "Message " + std::to_string(msgNum) + " could not be archived; it stays on the server.";
      return;
    }
    std::vector<std::string> lines = SplitLines(text);
    lines.push_back(".");
    WriteJunkFile(main, entry, lines);
  });
  return true;
}
