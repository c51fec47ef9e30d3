#include "check/DeletionGate.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/FileLayer.h"
#include "check/AccountStatus.h"
#include "check/DeleteMessages.h"
#include "check/ServerIds.h"
#include "filter/FilterEngine.h"
#include "filter/JunkArchive.h"
#include "model/Language.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/CheckJournal.h"
#include "store/FilterPaths.h"

namespace {

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

// Junk entries of every account that name file.
int EntriesNaming(const TPopMain& main, const std::string& file) {
  int count = 0;
  for (int n = 1; n <= main.Accounts.Count(); ++n)
    for (const TJunkEntry& e : main.Accounts.Items(n - 1).JunkList)
      if (e.FileName == file) ++count;
  return count;
}

// True when an entry of account is entry, as stored.
bool NamedBy(const TAccountItem& account, const TJunkEntry& entry) {
  const TJunkEntry::TRecord stored = entry.ToRecord();
  for (const TJunkEntry& e : account.JunkList)
    if (e.FileName == entry.FileName && e.ToRecord() == stored) return true;
  return false;
}

// Removes the temporary files a killed write left in the junk folder.
void RemoveIncomingLeftovers(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const size_t prefix = std::strlen(kIncomingPrefix);
  while (dirent* d = ::readdir(dir))
    if (std::strncmp(d->d_name, kIncomingPrefix, prefix) == 0) ::unlink((folder + d->d_name).c_str());
  ::closedir(dir);
}

// How many junk entries of all accounts name each archive file, counted once for the
// gate (counting per message would make a check that archives many quadratic).
std::unordered_map<std::string, int> EntriesNamingEach(const TPopMain& main) {
  std::unordered_map<std::string, int> naming;
  for (int n = 1; n <= main.Accounts.Count(); ++n)
    for (const TJunkEntry& e : main.Accounts.Items(n - 1).JunkList) ++naming[e.FileName];
  return naming;
}

// Why the copy of a queued message does not let it go; empty when it does. naming:
// EntriesNamingEach of the state.
std::string GateRefusal(const TPopMain& main, const TAccountItem& account, const TArchiveCopy& copy,
                        const std::unordered_map<std::string, int>& naming) {
  if (copy.State == TArchiveCopy::TState::Failed) return copy.Why.empty() ? "no copy" : copy.Why;
  if (copy.State != TArchiveCopy::TState::Written) return "its copy did not arrive";
  if (FileSize(JunkFolder(main.Paths) + copy.FileName) != copy.Bytes)
    return "its copy is not on disk as written";
  const auto named = naming.find(copy.FileName);
  if (named == naming.end() || named->second != 1) return "another junk entry names its copy";
  if (!account.JunkOnDisk.count(copy.FileName)) return "its junk entry is not saved";
  return {};
}

}  // namespace

void ReconcileJournal(TPopMain& main, TCheckRun& run, int accountNum) {
  run.Journaled.clear();
  RemoveIncomingLeftovers(JunkFolder(main.Paths));
  TAccountItem& a = main.Account(accountNum);
  const std::vector<TJournalRecord> records = LoadJournal(main.Paths, a.Name);
  if (records.empty()) return;
  const int id = a.Id;
  TUidListing listing;
  const bool listed = FetchUIDList(main, accountNum, listing);
  if ((accountNum = main.Accounts.NumberOf(id)) == 0) return;
  TAccountItem& acc = main.Account(accountNum);
  std::unordered_set<std::string> onServer;
  for (const auto& e : listing.Entries) onServer.insert(e.Uid);
  // A copy's name is journaled before the file takes it, so a later record of the same
  // message (another name, taken because the first was not free) is the one that counts.
  std::unordered_map<std::string, size_t> lastOf;
  for (size_t i = 0; i < records.size(); ++i)
    if (!records[i].Uid.empty()) lastOf[records[i].Uid] = i;
  bool listedNow = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const TJournalRecord& r = records[i];
    if (!r.Uid.empty() && lastOf[r.Uid] != i) continue;
    const std::string& file = r.Entry.FileName;
    if (!SafeJunkName(file) || FileSize(JunkFolder(main.Paths) + file) != r.Bytes)
      continue;  // never written whole
    // A file that another message's entry names is that message's copy, not this one.
    const int naming = EntriesNaming(main, file);
    if (naming > 1 || (naming == 1 && !NamedBy(acc, r.Entry))) continue;
    // A copy written whose entry was never saved is listed now.
    if (naming == 0) {
      acc.JunkList.push_front(r.Entry);
      listedNow = true;
    }
    if (listed && !r.Uid.empty() && onServer.count(r.Uid)) {
      TArchiveCopy& copy = run.Journaled[r.Uid];
      copy.State = TArchiveCopy::TState::Written;
      copy.FileName = file;
      copy.Bytes = r.Bytes;
      copy.Uid = r.Uid;
    }
  }
  if (listedNow) SaveJunkList(main, accountNum);
}

bool TakeJournaledMessage(TCheckRun& run, int msgNum, const std::string& uid) {
  if (uid.empty()) return false;
  auto it = run.Journaled.find(uid);
  if (it == run.Journaled.end()) return false;
  run.Copies[msgNum] = it->second;
  run.Journaled.erase(it);
  QueueForDeletion(run, msgNum);
  return true;
}

void CloseAccountCheck(TPopMain& main, TCheckRun& run, int accountId, bool deleting,
                       const std::function<void()>& disconnect, const std::function<void()>& recheck) {
  // The check's connection is closed once, whichever way this ends.
  struct TDisconnect {
    const std::function<void()>& Close;
    bool Done = false;
    void Now() {
      if (Done) return;
      Done = true;
      Close();
    }
    ~TDisconnect() {
      try {
        Now();
      } catch (...) {}
    }
  } connection{disconnect};
  int n = main.Accounts.NumberOf(accountId);
  if (n == 0) return;
  // The junk entries reach the disk first, whatever else happened in this check.
  std::string error;
  bool saved = false;
  try {
    saved = SaveJunkList(main, n, &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!saved) {
    // Copies whose entries cannot be saved would be lost to the list at the next
    // start; their messages stay on the server and are archived again next time.
    TAccountItem& acc = main.Account(n);
    for (auto& [m, copy] : run.Copies) {
      if (copy.State != TArchiveCopy::TState::Written || acc.JunkOnDisk.count(copy.FileName)) continue;
      ::unlink((JunkFolder(main.Paths) + copy.FileName).c_str());
      RemoveJunkEntry(main, n, copy.FileName);
      copy.State = TArchiveCopy::TState::Failed;
      copy.Why = "its junk entry could not be saved";
    }
    if (!run.JunkSaveFailed) {
      run.JunkSaveFailed = true;
      ReportAccountError(main, n, "Error:", false,
                         Translate("The junk list could not be saved:") + " " + error + "\r\n" +
                             Translate("The archived messages stay on the server."));
    }
  }
  if (!deleting || run.DeleteList.empty()) return;
  if (!run.RuleSound.empty()) main.UI.NotifyNewMail(n);

  // The gate: every queued message that owes a copy goes only with its copy.
  TAccountItem& a = main.Account(n);
  std::vector<int> numbers;
  std::map<int, std::string> expected;  // the ids the archived messages had
  std::vector<TJournalRecord> journal, heldBack;
  int kept = 0;
  std::string why;
  const std::unordered_map<std::string, int> naming = EntriesNamingEach(main);
  std::unordered_map<std::string, const TJunkEntry*> entryOf;  // the last entry of a's naming each file
  for (const TJunkEntry& e : a.JunkList) entryOf[e.FileName] = &e;
  for (int m : run.DeleteList) {
    auto copy = run.Copies.find(m);
    if (copy == run.Copies.end()) {
      numbers.push_back(m);
      continue;
    }
    // Every written copy is journaled, also one the gate holds back: should its entry
    // be lost, the next check lists it from the journal.
    const TArchiveCopy& c = copy->second;
    const auto found = entryOf.find(c.FileName);
    const TJunkEntry* entry = found == entryOf.end() ? nullptr : found->second;
    const bool journaled = c.State == TArchiveCopy::TState::Written && !c.Uid.empty() && entry;
    if (journaled) journal.push_back({c.Uid, c.Bytes, *entry});
    const std::string refusal = GateRefusal(main, a, c, naming);
    if (!refusal.empty()) {
      ++kept;
      if (journaled) heldBack.push_back(journal.back());
      if (why.empty()) why = "Message " + std::to_string(m) + " stays on the server: " + refusal + ".";
      continue;
    }
    numbers.push_back(m);
    if (!c.Uid.empty()) expected[m] = c.Uid;
  }
  if (kept > 0 && run.Problem.empty()) run.Problem = why;
  // Before the first deletion the journal names what is about to go, flushed: a check
  // killed from here on is finished by the next one.
  if (!journal.empty() && !SaveJournal(main.Paths, a.Name, journal, &error)) {
    std::erase_if(numbers, [&](int m) { return run.Copies.count(m) != 0; });
    if (run.Problem.empty())
      run.Problem = Translate("The archived messages stay on the server.") + " " + error;
  }
  if (numbers.empty()) return;

  // The re-check sees every remaining message as known; the ones that arrived with
  // this check stay new, so they are still announced and marked. The messages deleted
  // are told apart by their unique ids where the server gives them (messages without
  // a Message-ID that share a date share a key), otherwise by their keys.
  std::unordered_set<std::string> newKeys;
  TMailItems& before = *a.Mail;
  for (int i = 0; i < before.Count(); ++i)
    if (before.Items(i).New) newKeys.insert(before.Items(i).MsgKey);
  run.DeletedKeys.clear();
  run.DeletedUids.clear();
  for (int m : numbers) {
    const TMailItem* item = before.FindByNumber(m);
    const auto uid = expected.find(m);
    if (uid != expected.end())
      run.DeletedUids.insert(uid->second);
    else if (item && !item->UID.empty() && main.Settings.SafeDelete)
      run.DeletedUids.insert(item->UID);
    // The key serves where the re-check lists a message without its id.
    if (item && !item->MsgKey.empty()) run.DeletedKeys.insert(item->MsgKey);
  }
  const std::string accountName = a.Name;
  // On the check's own connection when it is still open: its listing is the one the
  // numbers were read from, and no further login is needed.
  if (DeleteMessagesOnOpenConnection(main, n, numbers, expected)) {
    connection.Now();
  } else {
    connection.Now();
    if ((n = main.Accounts.NumberOf(accountId)) == 0) return;
    DeleteMessages(main, n, numbers, expected);
  }
  run.Rechecking = true;
  try {
    recheck();
  } catch (...) {
    run.Rechecking = false;
    throw;
  }
  run.Rechecking = false;
  if ((n = main.Accounts.NumberOf(accountId)) == 0) return;
  TMailItems& after = *main.Account(n).Mail;
  int left = 0;
  std::vector<TJournalRecord> still = heldBack;
  for (int i = 0; i < after.Count(); ++i) {
    TMailItem& item = after.Items(i);
    if (newKeys.count(item.MsgKey) && !item.Viewed) item.New = true;
    const bool byUid = !item.UID.empty() && run.DeletedUids.count(item.UID);
    const bool byKey = item.UID.empty() && run.DeletedKeys.count(item.MsgKey);
    if (!byUid && !byKey) continue;
    ++left;
    for (const TJournalRecord& r : journal)
      if (r.Uid == item.UID) still.push_back(r);
  }
  // What left the server leaves the journal; what the server kept stays in it, so the
  // next check deletes it with its copy.
  SaveJournal(main.Paths, accountName, still, nullptr);
  run.DeletedKeys.clear();
  run.DeletedUids.clear();
  // A server that answers DELE with +OK and keeps the message: said, not retried.
  if (left > 0 && !run.Aborted)
    ReportAccountError(
        main, n, "Error:", false,
        std::to_string(left) + " " + Translate("message(s) queued for deletion are still on the server."));
}
