#pragma once
// The filter engine: classifies one message waiting on a server during an account
// check. It decides; deletions are only queued in DeleteList for DeleteMessages.
#include <string>

#include "model/RuleItem.h"

class TPopMain;
class TCurrentMessage;
struct TMailItem;

// Classifies message msgNum of account (from 1), whose TMailItem ProcessNewMessage
// has just added and whose parsed header is main.CurrentMessage. Sets the item's
// flags, queues deletions, answers challenges, archives unknown senders' mail, sends
// challenges and carries out the rules. Errors writing the rule log, the lists or the
// junk archive are thrown to the account check; network failures are never thrown.
void FilterMessage(TPopMain& main, int account, int msgNum);

// Appends msgNum to main.DeleteList unless it is already there.
void QueueForDeletion(TPopMain& main, int msgNum);
