#pragma once
// The allow and block lists of the main window: matching, adding, and their files
// "WhiteList.dat" and "BlackList.dat" in the data folder.
#include <string>
#include <vector>

#include "model/AddressList.h"

class TPopMain;
struct TPaths;

// True when WildcardMatch(address, entry) holds for at least one entry of list.
bool InList(const TAddressList& list, const std::string& address);
// Appends address unless an entry equal to it ignoring case is present (plain
// comparison, no wildcards). True when it was added.
bool AddToList(TAddressList& list, const std::string& address);
// Puts address on the block list as a command does: when no entry equals it ignoring
// case it goes onto BlockList and into PendingBlocked. True when it was added.
bool AddBlockedAddress(TPopMain& main, const std::string& address);

std::string AllowListFileName(const TPaths& paths);
std::string BlockListFileName(const TPaths& paths);

// Fills both lists from their files; a missing file leaves its list empty. A file
// that exists but cannot be read throws std::runtime_error.
void LoadLists(TPopMain& main);
// Three-way merge of one list: base is the file as this program last read or wrote it,
// ours the list here, disk the file now. What this program added since base is added
// and what it removed is removed; what another program changed in between stays.
// Entries keep the order here, followed by the other program's additions in its order.
std::vector<std::string> MergeListEntries(const std::vector<std::string>& base,
                                          const std::vector<std::string>& ours,
                                          const std::vector<std::string>& disk);
// Saves one list (the block list when block) merged with its file under the data
// folder's "files" lock, so the window and tarnwell-cli on one data folder keep each
// other's entries. The list here becomes the merged one. Throws like SaveLists.
void SaveListFile(TPopMain& main, bool block);
// "Save Lists": writes both files merged as SaveListFile does, clears
// ListsChanged, posts PendingBlocked to the shared list when AutoUpdate is on and
// empties PendingBlocked. Throws std::runtime_error when a file cannot be written or
// deleted. Returns false when the post failed: PendingBlocked then keeps its entries
// for the next save.
bool SaveLists(TPopMain& main);
// "Cancel" of the lists page: reloads both lists from their files and tells the page.
void RevertLists(TPopMain& main);
