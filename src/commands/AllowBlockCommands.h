#pragma once
// The allow and block commands of the message list: the senders of the selected
// messages and junk entries (the keys of the selected rows) go onto the allow or
// block list, and their mail is dealt with at once.
#include <string>
#include <vector>

#include "model/ItemKey.h"

class TPopMain;

// Mails the archived copies of account n's junk entries from sender back to the
// account's own address (From: the archived sender text). Returns how many were
// sent. The archive file names of the entries that were not (an unreadable file, a
// failed send) are added to notSent when given; nothing is shown here.
int ReleaseJunkMessages(TPopMain& main, int account, const std::string& sender,
                        std::vector<std::string>* notSent = nullptr);

// "&Allow": allow the senders, release their junk copies, re-check, and delete
// the junk entries of those senders. A junk entry whose copy could not be sent keeps
// its row and file, and a warning says so. False when nothing was done.
bool AllowCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys);

// "&Block": block the senders, delete the selected messages on the server,
// re-check, and delete everything else listed from the same senders.
bool BlockCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys);

// "Add sender to &Allow List" (toBlock false) and "Add sender to &Block List":
// adds the senders to a sorted list and writes its file. True when added.
bool AddSendersToList(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool toBlock);
