#pragma once
// Junk archive copies during a streamed check: the whole message is requested in
// the stream of the check (ahead of the headers not yet sent) instead of stopping
// the stream for a round trip per unknown sender; the archive file is written when
// the copy arrives, still within the check.
class TPopMain;
struct TCheckRun;
struct TJunkEntry;

// When run streams its messages, requests message msgNum whole for entry's archive
// file and returns true; the file is written (as ArchiveMessage writes it) once the
// copy arrives. A copy that fails keeps the message on the server: it leaves the
// run's deletion queue. False when the run does not stream: the caller archives at once.
bool ArchiveMessageLater(TPopMain& main, TCheckRun& run, int account, int msgNum, const TJunkEntry& entry);
