#pragma once
// Reading one message's header (and by option body lines) during an account check.
#include <string>
#include <unordered_set>

#include "check/RetrievalChoice.h"

class TPopMain;
struct TCheckRun;
struct TAccountItem;

// The keys an account's list marked viewed, with case folded, taken once for a pass
// of the check: each message is then looked up in constant time.
class TViewedKeys {
 public:
  explicit TViewedKeys(const TAccountItem& account);
  bool Contains(const std::string& key) const;

 private:
  std::unordered_set<std::string> FKeys;
};

// Reads message msgNum of account accountNum (from 1), parses it into
// run.CurrentMessage, appends its TMailItem to the account's Mail, runs the filter
// (which fills run) and tells the notification plug-ins. False when the check must
// stop (run aborted by the user, or a
// message that cannot be read while IgnoreRetrieveErrors is off). Connection errors
// pass to the caller. viewed: the account's viewed keys taken for this pass (null:
// they are searched one by one).
bool ProcessNewMessage(TPopMain& main, TCheckRun& run, int accountNum, int msgNum,
                       const TViewedKeys* viewed = nullptr);
