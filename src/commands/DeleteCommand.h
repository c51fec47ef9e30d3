#pragma once
// The Delete command of the message list: message rows are deleted on the
// server (with the safe-delete check), junk rows lose their entry and archive
// file; a quiet re-check and a rebuild of the list follow.
#include <string>
#include <vector>

#include "present/MessageRows.h"

class TPopMain;

// True (after the busy notice, unless NoError) when a deletion or a check runs,
// so no second connection may be opened now.
bool RefuseWhileBusy(TPopMain& main);

// Removes the junk entry a junk row shows (matched on sender, recipients,
// subject, size text and file name) and deletes its archive file; the account's
// junk file is rewritten. Nothing happens when no entry matches. Throws
// std::runtime_error when the archive file exists but cannot be deleted.
void RemoveJunkRecord(TPopMain& main, int account, const TMessageRow& row);

// The Delete command on the selected rows (list order) of account n. Returns
// whether a deletion was confirmed and carried out.
bool DeleteCommand(TPopMain& main, int account, const std::vector<TMessageRow>& rows);

// After the server changed: a quiet re-check unless the account failed, then the
// list rebuilt (when its tab is still shown) or the tab updated.
void RecheckAndShow(TPopMain& main, int account);
