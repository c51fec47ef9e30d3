#pragma once
// The close of an account check, and the one place where the check's mail leaves the
// server. The filter only records why a message should go (run.DeleteList) and, for
// every message it archives, the copy the deletion must wait for (run.Copies).
//
// The gate's rule: a message whose copy the check owes is deleted only when that
// copy is on disk, complete (as long as the server listed the message), flushed,
// under a name no other junk entry holds, and its junk entry is saved; anything else
// stays on the server and the account's status says why.
#include <functional>

class TPopMain;
struct TCheckRun;

// Before the messages are read: finishes what a killed earlier check of the account
// left in its journal. Copies whose messages are still on the server (their ids in
// the server's listing) are recorded in run.Journaled, so those messages are deleted
// with the copy they have instead of being archived and challenged again; a copy
// that never got its junk entry gets it now. Leftover temporary files of the junk
// folder are removed. Needs the account's open connection.
void ReconcileJournal(TPopMain& main, TCheckRun& run, int accountNum);

// For the message being processed (msgNum, with the server's id uid): when a killed
// check archived it already, queues it for deletion with that copy and returns true
// (the filter must not see it again).
bool TakeJournaledMessage(TCheckRun& run, int msgNum, const std::string& uid);

// The close of the check of the account whose id is accountId, while its connection
// may still be open: the junk list is saved (merged with what another program saved)
// and the journal written whatever happened; then, when deleting is true, the queued
// messages that pass the gate are deleted: on the check's own connection when it is
// still open and offers a batch, else in a connection of their own. disconnect() closes
// the check's connection (committing those deletions); it runs once, before recheck()
// runs the quiet re-check, or on the way out when there is none. Messages still on the
// server after the re-check are reported.
void CloseAccountCheck(TPopMain& main, TCheckRun& run, int accountId, bool deleting,
                       const std::function<void()>& disconnect, const std::function<void()>& recheck);
