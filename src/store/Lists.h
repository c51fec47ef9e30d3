#pragma once
// The allow and block lists of the main window: matching, adding, and their files
// "WhiteList.dat" and "BlackList.dat" in the data folder.
#include <string>

#include "model/AddressList.h"

class TPopMain;

// True when WildcardMatch(address, entry) holds for at least one entry of list.
bool InList(const TAddressList& list, const std::string& address);
// Appends address unless an entry equal to it ignoring case is present (plain
// comparison, no wildcards). True when it was added.
bool AddToList(TAddressList& list, const std::string& address);
// Puts address on the block list as a command does: when no entry equals it ignoring
// case it goes onto BlockList and into PendingBlocked. True when it was added.
bool AddBlockedAddress(TPopMain& main, const std::string& address);

std::string AllowListFileName(const TPopMain& main);
std::string BlockListFileName(const TPopMain& main);

// Fills both lists from their files; a missing file leaves its list empty. A file
// that exists but cannot be read throws std::runtime_error.
void LoadLists(TPopMain& main);
// "Save Lists": writes both files (an empty list deletes its file), clears
// ListsChanged, posts PendingBlocked to the shared list when AutoUpdate is on and
// empties PendingBlocked. Throws std::runtime_error when a file cannot be written or
// deleted. Returns false when the post failed: PendingBlocked then keeps its entries
// for the next save.
bool SaveLists(TPopMain& main);
// "Cancel" of the lists page: reloads both lists from their files and tells the page.
void RevertLists(TPopMain& main);
