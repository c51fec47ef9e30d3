#pragma once
// Deleting messages on a server: each deletion opens its own connection, is guarded
// by the unique-id check and takes effect when the connection is closed. Callers pass
// the account's current number; while the server is waited on, events run, so the
// account is found again by its id afterwards (and left alone once it is gone).
#include <map>
#include <string>
#include <vector>

class TPopMain;

// Whether message msgNum of the account may be deleted: with SafeDelete on and a
// server that lists unique ids, the id the server gives for msgNum now must equal
// expectedUID (the stored UID of the message numbered msgNum when empty). always:
// the ids are compared whenever expectedUID is known, SafeDelete or not. A refusal
// is reported on the account (quiet with NoError).
bool SafeDeleteCheck(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID,
                     bool always = false);

// Deletes one message in a connection of its own; true when it passed the check and
// was deleted. Connection errors pass to the caller; Deleting is set meanwhile.
bool DeleteOneMessage(TPopMain& main, int accountNum, int msgNum, const std::string& expectedUID);

// Deletes the messages msgNums, in the order given, in one connection; the account's
// Status tells how many were deleted. A number in expectedUids is deleted only when the
// server still gives it that id (whatever SafeDelete says). Connection errors pass to
// the caller.
void DeleteMessages(TPopMain& main, int accountNum, const std::vector<int>& msgNums,
                    const std::map<int, std::string>& expectedUids = {});

// DeleteMessages on the account's connection that is open already (the one its check
// read the messages in), with the same checks; the deletions take effect when the
// caller disconnects. False, with nothing sent, when the account's protocol object has
// no open connection with a batch: the caller then uses DeleteMessages.
bool DeleteMessagesOnOpenConnection(TPopMain& main, int accountNum, const std::vector<int>& msgNums,
                                    const std::map<int, std::string>& expectedUids);
