#pragma once
// Reading one message's header (and by option body lines) during an account check.
#include "check/RetrievalChoice.h"

class TPopMain;
struct TCheckRun;

// Reads message msgNum of account accountNum (from 1), parses it into
// run.CurrentMessage, appends its TMailItem to the account's Mail, runs the filter
// (which fills run) and tells the notification plug-ins. False when the check must
// stop (run aborted by the user, or a
// message that cannot be read while IgnoreRetrieveErrors is off). Connection errors
// pass to the caller.
bool ProcessNewMessage(TPopMain& main, TCheckRun& run, int accountNum, int msgNum);
