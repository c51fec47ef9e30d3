#pragma once
// The state of one account check: what the filter decided for the messages seen so
// far and the message being read. The account check creates it and hands it to the
// retrieval and the filter; TPopMain only points at the run under way, so Stop can
// reach it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/CurrentMessage.h"

class TMessageBatch;
class TChallengeSender;

// The junk copy a queued message waits for: such a message leaves the server only
// once its copy is complete on disk under a name no other entry holds, and its junk
// entry is saved (see the deletion gate of the check).
struct TArchiveCopy {
  enum class TState { Pending, Written, Failed };
  TState State = TState::Pending;
  std::string FileName;     // the entry's archive file name (reserved, then written)
  std::string Base;         // the name's base, for the next free name when it is taken
  int64_t ListedSize = -1;  // the message's size in bytes as the server listed it; -1 unknown
  int64_t Bytes = 0;        // bytes of the written file
  std::string Uid;          // the server's unique id of the message; empty when unknown
  std::string Why;          // Failed: why there is no copy
};

struct TCheckRun {
  explicit TCheckRun(bool announce) : RuleSoundChosen(!announce) {}

  std::vector<int> DeleteList;  // message numbers to delete on the server, in order
  // The numbers of DeleteList, for looking one up (kept by QueueForDeletion, which
  // rebuilds it whenever DeleteList was changed without it).
  std::unordered_set<int> Queued;
  // The messages whose deletion waits for their junk copy, by number: every message
  // the filter archives. The deletion gate deletes none of them without the copy.
  std::map<int, TArchiveCopy> Copies;
  // Unique ids of messages a killed earlier check archived and listed: they are
  // deleted with their existing copy, never archived or challenged again.
  std::map<std::string, TArchiveCopy> Journaled;  // by unique id
  int64_t ListedSize = -1;                        // the listed size in bytes of the message being processed
  std::string CurrentUid;                         // its unique id when known without asking the server
  std::string RuleSound;                          // sound of the first matching rule that has one
  bool RuleSoundChosen;         // no rule may choose the sound any more (also: sound played)
  bool ImportantFound = false;  // a rule marked a message important
  bool Aborted = false;         // Stop or Esc was pressed during this check
  // Why a message of this account check was left alone (not archived, not deleted); the
  // check ends with this as the account's error status instead of "Checked:".
  std::string Problem;
  // The quiet re-check after the automatic deletion is running: it deletes nothing and
  // does not filter again the messages the deletion removed: named by their unique ids
  // in DeletedUids when the server gives ids, otherwise by their keys in DeletedKeys.
  bool Rechecking = false;
  std::set<std::string> DeletedUids;
  std::set<std::string> DeletedKeys;
  bool JunkSaveFailed = false;      // saving the junk list failed in this check (reported)
  TCurrentMessage CurrentMessage;   // parsed header of the message being processed
  TMessageBatch* Stream = nullptr;  // the protocol's batch while it streams this check's messages
  // The challenges this check queued, on their way over one SMTP session (the filter's
  // QueueChallenge and FinishChallenges); none until the first is queued.
  std::shared_ptr<TChallengeSender> Challenges;
};

// Makes run the active check run of main for its lifetime and restores the previous
// one (normally none) when it ends, however the check ends.
class TActiveCheckRun {
 public:
  TActiveCheckRun(TCheckRun*& active, TCheckRun& run) : FActive(active), FPrevious(active) { active = &run; }
  ~TActiveCheckRun() { FActive = FPrevious; }
  TActiveCheckRun(const TActiveCheckRun&) = delete;
  TActiveCheckRun& operator=(const TActiveCheckRun&) = delete;

 private:
  TCheckRun*& FActive;
  TCheckRun* FPrevious;
};
