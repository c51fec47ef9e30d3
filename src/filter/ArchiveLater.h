#pragma once
// Junk archive copies during a streamed check: the whole message is requested in
// the stream of the check (ahead of the headers not yet sent) instead of stopping
// the stream for a round trip per unknown sender; the archive file is written when
// the copy arrives, still within the check.
class TPopMain;
struct TCheckRun;

// When run streams its messages, requests message msgNum whole for its archive copy
// (run.Copies[msgNum], with the junk entry of the account whose id is accountId) and
// returns true; the copy is stored (StoreJunkCopy) once it arrives. A copy that fails
// is recorded as failed and its junk entry taken back: the deletion gate then keeps
// the message on the server. False when the run does not stream: the caller
// archives at once.
bool ArchiveMessageLater(TPopMain& main, TCheckRun& run, int accountId, int msgNum);

// Records that the copy of msgNum (run.Copies[msgNum], its Why set) failed: the junk
// entry is taken back and run.Problem says the message stays on the server.
void RecordArchiveFailure(TPopMain& main, TCheckRun& run, int accountId, int msgNum);
