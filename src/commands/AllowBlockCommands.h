#pragma once
// The allow and block commands of the message list: the senders of the selected
// messages and junk entries (the keys of the selected rows) go onto the allow or
// block list, and their mail is dealt with at once.
#include <string>
#include <vector>

#include "model/ItemKey.h"

class TPopMain;

// A junk entry that was not released, and why.
struct TNotReleased {
  std::string FileName;
  std::string Subject;
  std::string Why;
  bool Sent = false;  // the copy was sent, but the entry or its file could not be removed
};

// Mails the archived copies of account n's junk entries from sender to the account's
// own address (also the envelope sender) through its outgoing server: the archive
// file's lines up to its final "." line, header and body byte for byte (see
// SendMessageAsIs for 8-bit mail) but for the header's "Delivered-To:" fields, sent as
// "X-Original-Delivered-To:" so that the server does not take the copy for a loop. An entry loses its row and archive file only once
// the server has accepted its copy. Returns how many were sent. The entries that were
// not released (an unreadable file, a refused or failed send, a file that could not
// be deleted after sending) are added to notSent when given; nothing is shown here.
int ReleaseJunkMessages(TPopMain& main, int account, const std::string& sender,
                        std::vector<TNotReleased>* notSent = nullptr);

// "&Allow": allow the senders, release their junk copies, re-check, and delete what
// else is listed from those senders. A junk entry whose copy could not be sent keeps
// its row and file, and a warning says which and why. False when nothing was done.
bool AllowCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys);

// "&Block": block the senders, delete the selected messages on the server,
// re-check, and delete everything else listed from the same senders.
bool BlockCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys);

// "Add sender to &Allow List" (toBlock false) and "Add sender to &Block List":
// adds the senders to a sorted list and writes its file. True when added.
bool AddSendersToList(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool toBlock);
