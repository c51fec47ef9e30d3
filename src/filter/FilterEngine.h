#pragma once
// The filter engine: classifies one message waiting on a server during an account
// check. DecideFilter (FilterDecision.h) decides; this carries the decision out:
// the item's flags, the check run's deletion queue, sound and important flag, the
// allow list, the junk archive, the challenge mail, rule programs and the rule log.
// Deletions are only queued; DeleteMessages does them when the check closes.
#include <string>

#include "filter/FilterDecision.h"

class TPopMain;
class TCurrentMessage;
struct TCheckRun;

// Classifies message msgNum of account (from 1), whose TMailItem ProcessNewMessage
// has just added and whose parsed header is run.CurrentMessage: decides, then
// carries the decision out. Errors writing the rule log or the lists are thrown to the
// account check; a message whose archive copy cannot be fetched whole or written is
// not deleted, gets no junk entry and is named in run.Problem. Network failures are
// thrown only when they closed the connection.
void FilterMessage(TPopMain& main, TCheckRun& run, int account, int msgNum);

// Carries out decision for message msgNum of account, parsed as msg: sets the item's
// flags, then runs the decision's steps in order. An accepted answer adds the sender
// to the allow list, saves the lists and reloads the lists page; an archive step
// makes the junk entry, sends the challenge when the decision says so and writes the
// archive file; when that fails, the entry is taken back and the queue step that
// follows the archive step is dropped.
void CarryOutFilterDecision(TPopMain& main, TCheckRun& run, int account, int msgNum,
                            const TCurrentMessage& msg, const TFilterDecision& decision);

// Appends msgNum to run.DeleteList unless it is already there.
void QueueForDeletion(TCheckRun& run, int msgNum);
