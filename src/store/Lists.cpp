/*
 * Keeps the allow and block lists, adds entries without case-insensitive duplicates, and saves
 * them by a three-way merge against their files so another writer's changes survive. Each list
 * keeps a copy of its file as last read or written (AllowOnDisk, BlockOnDisk): LoadLists sets it,
 * SaveListFile merges only when the file differs from it and then replaces it with what was
 * written.
 */
#include "store/Lists.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "state/PopMain.h"
#include "store/DataLock.h"
#include "store/SharedListPost.h"

bool InList(const TAddressList& list, const std::string& address) { return list.Match(address); }

bool AddToList(TAddressList& list, const std::string& address) {
  if (list.ContainsIgnoreCase(address)) return false;
  return list.Add(address);
}

bool AddBlockedAddress(TPopMain& main, const std::string& address) {
  if (!AddToList(main.Lists.Block, address)) return false;
  // Only entries that were actually added are queued here; SaveLists posts PendingBlocked to the
  // shared list and then empties it.
  main.Lists.PendingBlocked.push_back(address);
  return true;
}

std::string AllowListFileName(const TPopMain& main) { return main.Paths.DataFolder + "WhiteList.dat"; }
std::string BlockListFileName(const TPopMain& main) { return main.Paths.DataFolder + "BlackList.dat"; }

void LoadLists(TPopMain& main) {
  main.Lists.Allow.LoadFromFile(AllowListFileName(main.Paths));
  main.Lists.Block.LoadFromFile(BlockListFileName(main.Paths));
  main.Lists.AllowOnDisk = main.Lists.Allow.Entries();
  main.Lists.BlockOnDisk = main.Lists.Block.Entries();
}

std::vector<std::string> MergeListEntries(const std::vector<std::string>& base,
                                          const std::vector<std::string>& ours,
                                          const std::vector<std::string>& disk) {
  // Counted per exact text (repeats and blank lines are entries too). Where only one
  // side changed an entry's count, that side's count holds; where both added it, or both
  // removed it, it is not added or removed twice.
  std::unordered_map<std::string, std::array<long, 3>> counts;  // base, ours, disk
  for (const auto& e : base) ++counts[e][0];
  for (const auto& e : ours) ++counts[e][1];
  for (const auto& e : disk) ++counts[e][2];
  std::unordered_map<std::string, long> wanted;
  for (const auto& [entry, n] : counts) {
    const long b = n[0], o = n[1], d = n[2];
    // When the two sides changed the count in opposite directions, both changes add up: base 2,
    // ours 3, disk 1 gives 2. Any result below zero is kept at 0.
    long keep = o + d - b;
    if (o == b)
      keep = d;
    else if (d == b)
      keep = o;
    else if (o > b && d > b)
      keep = std::max(o, d);
    else if (o < b && d < b)
      keep = std::min(o, d);
    wanted[entry] = std::max(0L, keep);
  }
  std::vector<std::string> merged;
  merged.reserve(ours.size() + disk.size());
  // Our order comes first, then disk's. Each entry is emitted until its wanted count runs out, so
  // an entry both sides hold once appears once, in our position.
  for (const auto* from : {&ours, &disk})
    for (const auto& e : *from) {
      auto it = wanted.find(e);
      if (it->second > 0) {
        --it->second;
        merged.push_back(e);
      }
    }
  return merged;
}

void SaveListFile(TPopMain& main, bool block) {
  TAddressList& list = block ? main.Lists.Block : main.Lists.Allow;
  std::vector<std::string>& base = block ? main.Lists.BlockOnDisk : main.Lists.AllowOnDisk;
  const std::string path = block ? BlockListFileName(main.Paths) : AllowListFileName(main.Paths);
  // Reading, merging and writing all happen under one lock, so no other writer can change the file
  // in between.
  TDataLock lock(main.Paths.ProgramFolder, "files", true);
  TAddressList disk;
  disk.LoadFromFile(path);
  // A file equal to base means nobody else wrote it, and the list here is written as it stands.
  if (disk.Entries() != base) list.Assign(MergeListEntries(base, list.Entries(), disk.Entries()));
  list.SaveToFile(path);
  base = list.Entries();
}

bool SaveLists(TPopMain& main) {
  SaveListFile(main, false);
  SaveListFile(main, true);
  main.Lists.Unsaved = false;
  main.Changed(TStateChange::Lists);
  // A failed post returns before the clear, so the entries are posted again on the next save; both
  // files are already written by then.
  if (!main.Lists.SharedUpdating && main.Settings.AutoUpdate && !main.Lists.PendingBlocked.empty()) {
    if (!SubmitBlockedEntries(main)) return false;
  }
  main.Lists.PendingBlocked.clear();
  return true;
}

void RevertLists(TPopMain& main) {
  LoadLists(main);
  main.Lists.Unsaved = false;
  main.Changed(TStateChange::Lists);
}
