#include "store/Lists.h"

#include "state/PopMain.h"
#include "store/SharedListPost.h"

bool InList(const TAddressList& list, const std::string& address) { return list.Match(address); }

bool AddToList(TAddressList& list, const std::string& address) {
  if (list.ContainsIgnoreCase(address)) return false;
  return list.Add(address);
}

bool AddBlockedAddress(TPopMain& main, const std::string& address) {
  if (!AddToList(main.BlockList, address)) return false;
  main.PendingBlocked.push_back(address);
  return true;
}

std::string AllowListFileName(const TPopMain& main) { return main.FDataFolder + "WhiteList.dat"; }
std::string BlockListFileName(const TPopMain& main) { return main.FDataFolder + "BlackList.dat"; }

void LoadLists(TPopMain& main) {
  main.AllowList.LoadFromFile(AllowListFileName(main));
  main.BlockList.LoadFromFile(BlockListFileName(main));
}

bool SaveLists(TPopMain& main) {
  main.AllowList.SaveToFile(AllowListFileName(main));
  main.BlockList.SaveToFile(BlockListFileName(main));
  main.ListsChanged = false;
  main.UI.ListsSaved();
  if (!main.SharedListUpdating && main.Settings.AutoUpdate && !main.PendingBlocked.empty()) {
    if (!SubmitBlockedEntries(main)) return false;
  }
  main.PendingBlocked.clear();
  return true;
}

void RevertLists(TPopMain& main) {
  LoadLists(main);
  main.ListsChanged = false;
  main.UI.ReloadListsPage();
  main.UI.ListsSaved();
}
