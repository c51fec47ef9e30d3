#pragma once
// The state of one account check: what the filter decided for the messages seen so
// far and the message being read. The account check creates it and hands it to the
// retrieval and the filter; TPopMain only points at the run under way, so Stop can
// reach it.
#include <string>
#include <vector>

#include "model/CurrentMessage.h"

class TMessageBatch;

struct TCheckRun {
  explicit TCheckRun(bool announce) : RuleSoundChosen(!announce) {}

  std::vector<int> DeleteList;   // message numbers to delete on the server, in order
  std::vector<int> Archived;     // message numbers archived in the junk folder by this check
  std::string RuleSound;         // sound of the first matching rule that has one
  bool RuleSoundChosen;          // no rule may choose the sound any more (also: sound played)
  bool ImportantFound = false;   // a rule marked a message important
  bool Aborted = false;          // Stop or Esc was pressed during this check
  // Why a message of this account check was left alone (not archived, not deleted); the
  // check ends with this as the account's error status instead of "Checked:".
  std::string Problem;
  // The quiet re-check after the automatic deletion is running: it deletes nothing and
  // does not filter again the messages named in DeletedKeys (the keys of the messages
  // the deletion removed).
  bool Rechecking = false;
  std::vector<std::string> DeletedKeys;
  bool JunkSaveFailed = false;   // saving the junk list failed in this check (reported)
  TCurrentMessage CurrentMessage;  // parsed header of the message being processed
  TMessageBatch* Stream = nullptr;  // the protocol's batch while it streams this check's messages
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
