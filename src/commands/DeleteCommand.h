#pragma once
// The Delete command of the message list: selected messages are deleted on the
// server (with the safe-delete check), selected junk entries lose their entry and
// archive file; a quiet re-check and a rebuild of the list follow. The selection
// comes as keys (model/ItemKey.h), resolved here against the account's lists.
#include <string>
#include <vector>

#include "model/ItemKey.h"

class TPopMain;

// True (after the busy notice, unless NoError) when a deletion or a check runs,
// so no second connection may be opened now.
bool RefuseWhileBusy(TPopMain& main);

// Removes the junk entry key names (by its archive file name) and deletes its
// archive file; the account's junk file is rewritten. Nothing happens when no
// entry matches. Throws std::runtime_error when the archive file exists but
// cannot be deleted.
void RemoveJunkRecord(TPopMain& main, int account, const TItemKey& key);

// The Delete command on the keys of the selected rows (list order) of account n.
// Keys whose message or entry is no longer there are skipped. Returns whether a
// deletion was confirmed and carried out.
bool DeleteCommand(TPopMain& main, int account, const std::vector<TItemKey>& keys);

// After the server changed: a quiet re-check unless the account failed, then the
// list rebuilt (when its tab is still shown) or the tab updated, under the account's
// number after the check; nothing more once the account is gone.
void RecheckAndShow(TPopMain& main, int account);
