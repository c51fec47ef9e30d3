/*
 * Keeps an account's files on disk in step with the account collection. The numbered files listed
 * by AccountNumberFiles move down one number after a deletion, or follow each account after a
 * reorder. The settings section and the files kept by name are removed only when no account still
 * needs them. No function stops at a failure: each goes on with the remaining files, keeps only
 * the first message in *error, and returns false. When a move fails, both the source and the
 * target are removed, so no account number reads another account's data.
 */
#include "store/AccountFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "model/StoredKeys.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/CheckJournal.h"
#include "store/FilterPaths.h"
#include "store/MailListing.h"
#include "store/PendingChallenges.h"
#include "store/SettingsFile.h"

namespace {
// Removes path; a file that is not there counts as removed.
bool RemoveAccountFile(const std::string& path, std::string* error) {
  // errno is checked only after remove has failed, since only then does remove set it.
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
  // error may be null. Only the first failure is kept, so later ones never overwrite the message
  // that explains the first.
  if (error && error->empty()) *error = "Cannot remove " + path + ": " + std::strerror(errno);
  return false;
}

// A junk folder file name: no folder parts, nothing hidden.
bool PlainJunkName(const std::string& name) {
  // Rejecting a leading dot also rejects "." and "..". Together with the slash and NUL checks,
  // this keeps a name joined to JunkFolder inside that folder.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
}  // namespace

std::vector<std::string> AccountNumberFiles(const TPopMain& main, int n) {
  // The ids file comes first and the listing second. Both functions below pair source and target
  // by this index i.
  return {ViewedIdsFileName(main, n), MailListingFileName(main, n)};
}

bool RenumberAccountFiles(const TPopMain& main, int n, int count, std::string* error) {
  bool ok = true;
  // The removal is written before "&& ok", so every file is still tried after an earlier failure.
  for (const std::string& path : AccountNumberFiles(main, n)) ok = RemoveAccountFile(path, error) && ok;
  // For example, with n=2 and count=4: account 2's files are removed, then 3 moves to 2 and 4
  // moves to 3, which leaves number 4 without files.
  for (int k = n + 1; k <= count; ++k) {
    const std::vector<std::string> from = AccountNumberFiles(main, k), to = AccountNumberFiles(main, k - 1);
    for (size_t i = 0; i < from.size(); ++i) {
      // The target is free: its owner moved down (or was deleted) just before.
      if (!FileExists(from[i])) {
        // This clears any file still at k-1, so the account now at k-1 does not inherit data.
        ok = RemoveAccountFile(to[i], error) && ok;
        continue;
      }
      std::string why;
      if (TFileLayer::Current().Rename(from[i], to[i], why)) continue;
      ok = false;
      if (error && error->empty()) *error = "Cannot rename " + from[i] + ": " + why;
      // Neither number may keep a file that is not its account's.
      RemoveAccountFile(to[i], error);
      RemoveAccountFile(from[i], error);
    }
  }
  return ok;
}

bool MoveAccountNumberFiles(const TPopMain& main, const std::vector<int>& newNumber, std::string* error) {
  bool ok = true;
  // newNumber[0] is unused, so {_,2,1} means count 2: old account 1 becomes 2, and old account 2
  // becomes 1.
  const int count = static_cast<int>(newNumber.size()) - 1;
  // First every file aside under a name no account uses, then each to its new number:
  // no file ever replaces one that has not moved yet.
  std::vector<std::vector<std::string>> aside(count + 1);
  for (int old = 1; old <= count; ++old) {
    for (const std::string& path : AccountNumberFiles(main, old)) {
      // The ".moving" suffix takes each file out of every account's numbered names until the
      // second pass.
      const std::string moving = path + ".moving";
      std::string why;
      if (!FileExists(path)) {
        // An empty name means "no file". The second pass then clears the target instead of moving
        // anything there.
        aside[old].push_back("");
      } else if (TFileLayer::Current().Rename(path, moving, why)) {
        aside[old].push_back(moving);
      } else {
        ok = false;
        if (error && error->empty()) *error = "Cannot rename " + path + ": " + why;
        // A file that could not be set aside is removed, so the account that takes this number
        // cannot read it.
        RemoveAccountFile(path, error);
        aside[old].push_back("");
      }
    }
  }
  for (int old = 1; old <= count; ++old) {
    // With newNumber {_,2,1}, Account_1.ids.moving becomes Account_2.ids and Account_2.ids.moving
    // becomes Account_1.ids.
    const std::vector<std::string> to = AccountNumberFiles(main, newNumber[old]);
    for (size_t i = 0; i < to.size(); ++i) {
      if (aside[old][i].empty()) {
        ok = RemoveAccountFile(to[i], error) && ok;
        continue;
      }
      std::string why;
      if (TFileLayer::Current().Rename(aside[old][i], to[i], why)) continue;
      ok = false;
      if (error && error->empty()) *error = "Cannot rename " + aside[old][i] + ": " + why;
      // The set-aside copy is removed as well, so no ".moving" file is left behind.
      RemoveAccountFile(aside[old][i], error);
      RemoveAccountFile(to[i], error);
    }
  }
  return ok;
}

bool EraseAccountSection(const TPopMain& main, int n, std::string* error) {
  TIniFile ini(SettingsFileName(main.Paths));
  const std::string section = AccountKeys().Name + std::to_string(n);
  // A missing section means nothing needs writing, and that counts as success.
  if (!ini.SectionExists(section)) return true;
  ini.EraseSection(section);
  return ini.UpdateFile(true, error);
}

bool RemoveAccountNameFiles(TPopMain& main, const std::string& accountName,
                            const std::vector<std::string>& archives, std::string* error) {
  // Names are compared after cleaning, because names that differ only in stripped characters map
  // to the same files.
  const std::string own = CleanFileName(accountName);
  // The deleted account must already be out of Accounts. Otherwise it matches itself here, and
  // nothing is removed.
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    if (CleanFileName(main.Account(k).Name) == own) return true;  // shared with account k
  std::set<std::string> others;  // archive names another account's junk list holds
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    for (const TJunkEntry& e : main.Account(k).JunkList) others.insert(e.FileName);
  bool ok = true;
  // Only plain names that no remaining account's junk list still holds are removed.
  for (const std::string& name : archives)
    if (PlainJunkName(name) && !others.count(name))
      ok = RemoveAccountFile(JunkFolder(main.Paths) + name, error) && ok;
  ok = RemoveAccountFile(JournalFileName(main.Paths, accountName), error) && ok;
  ok = RemoveAccountFile(JunkFileName(main.Paths, accountName), error) && ok;
  // Pending challenges are dropped in every case, and that step has no effect on ok.
  DropPendingChallenges(main.Paths, accountName);
  return ok;
}
