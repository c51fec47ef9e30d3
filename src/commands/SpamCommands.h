#pragma once
// Spam marks from the message list, the spam deletion and the two commands
// that turn senders into rules.
#include <string>
#include <vector>

#include "model/ItemKey.h"

class TPopMain;
struct TMailItem;

// Numbers, in Mail order, of the account's messages that "Del &Spam" deletes:
// marked as spam, not important, sender not on the allow list.
std::vector<int> SpamNumbers(const TPopMain& main, int account);

// Deletes account n's spam on the server (after a confirmation when ask), then
// re-checks the account quietly. Refuses with the busy notice while a check or
// a deletion runs. False when the deletion failed (a DELSPAM pass stops then).
bool DeleteSpam(TPopMain& main, int account, bool ask);

// The message a row's key names in account's list; nullptr for a junk row, an account
// out of range or a message no longer listed.
TMailItem* MessageOf(TPopMain& main, int account, const TItemKey& key);

// "&Mark as Spam" (spam true) and "&Unmark as Spam": sets or clears the mark of
// every selected message (keys of the selected rows); nothing when the first key
// is a junk entry's. True when marks were changed.
bool MarkRowsSpam(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool spam);

// The sender addresses of the selected messages, sorted, without duplicates that
// differ only in letter case.
std::vector<std::string> SelectedSenderAddresses(TPopMain& main, int account,
                                                 const std::vector<TItemKey>& keys);

// "Add Rule to Delete all mail from Sender" (markSpam false) and "Add Rule to
// mark messages from Sender as Spam" (markSpam true): one rule per sender after a
// confirmation, rules saved, the selected messages marked as spam. True when
// rules were added.
bool AddSenderRules(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool markSpam);
