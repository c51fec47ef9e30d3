// Deleting an account removes what it left on disk and nothing of any other account:
// a property over generated sets of accounts (names that share a file, files present or
// not, archived junk, the archive question answered either way) with renames failing
// on demand, and a second program on the folder that holds the check lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "../data/StoreFixture.h"
#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "commands/AccountEdit.h"
#include "commands/AccountMove.h"
#include "store/AccountFiles.h"
#include "store/AccountStore.h"
#include "store/CheckJournal.h"
#include "store/FilterPaths.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() != ".lock" && e.path().filename().string()[0] != '.')
      files[e.path().string()] = ReadFile(e.path().string());
  return files;
}

// A file layer whose renames of numbered account files fail on demand (the settings
// file is still written).
struct TFailNumbered : TFileLayer {
  bool FailRename = false;
  bool Rename(const std::string& from, const std::string& to, std::string& error) override {
    if (FailRename && from.find("/Account_") != std::string::npos) {
      error = "Input/output error";
      return false;
    }
    return TFileLayer::Rename(from, to, error);
  }
};
struct TLayerScope {
  explicit TLayerScope(TFileLayer& layer) { TFileLayer::SetCurrent(&layer); }
  ~TLayerScope() { TFileLayer::SetCurrent(nullptr); }
};

// Another program holding the folder's check lock while it lives (a child process: the
// locks of this one are shared by all its parts).
class TOtherProgramChecking {
 public:
  explicit TOtherProgramChecking(const std::string& folder) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::close(ready[0]);
      ::close(release[1]);  // the parent's end alone: its close releases the lock
      const int fd = ::open((folder + ".check.lock").c_str(), O_RDWR | O_CREAT, 0600);
      ::flock(fd, LOCK_EX);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char c;
    FHeld = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    FRelease = release[1];
  }
  ~TOtherProgramChecking() {
    ::close(FRelease);
    if (FPid > 0) ::waitpid(FPid, nullptr, 0);
  }
  bool Held() const { return FHeld; }

 private:
  pid_t FPid = -1;
  int FRelease = -1;
  bool FHeld = false;
};

struct TAccountDisk {
  std::string Name;
  std::string Ids, List;              // contents of its numbered files; empty: none
  std::vector<std::string> Archives;  // archive names of its junk list
};

struct AccountDeletion : TStoreFixture, ::testing::Test {
  // Makes the accounts on disk and in memory, in order.
  void Build(const std::vector<TAccountDisk>& accounts) {
    fs::create_directories(JunkFolder(Main.Paths));
    for (size_t i = 0; i < accounts.size(); ++i) {
      const TAccountDisk& d = accounts[i];
      const int n = AddPendingAccount(Main);
      TAccountItem& a = Main.Account(n);
      a.Name = d.Name;
      a.Server = "pop" + std::to_string(i) + ".example.org";
      a.Password = "secret-" + std::to_string(i);
      if (!d.Ids.empty()) WriteFile(ViewedIdsFileName(Main, n), d.Ids);
      if (!d.List.empty()) WriteFile(AccountNumberFiles(Main, n)[1], d.List);
      for (const std::string& archive : d.Archives) {
        WriteFile(JunkFolder(Main.Paths) + archive, "From: x\r\n\r\n" + archive);
        TJunkEntry e;
        e.FileName = archive;
        e.Sender = d.Name;
        a.JunkList.push_front(e);
      }
    }
    for (int n = 1; n <= Main.Accounts.Count(); ++n) {
      SaveAccount(Main, n);
      // Accounts of one file name share one junk list on disk.
      TAccountItem& a = Main.Account(n);
      if (!a.JunkList.empty()) {
        std::string data;
        for (int k = 1; k <= Main.Accounts.Count(); ++k)
          if (CleanFileName(Main.Account(k).Name) == CleanFileName(a.Name))
            for (const TJunkEntry& e : Main.Account(k).JunkList) {
              const TJunkEntry::TRecord r = e.ToRecord();
              data.append(reinterpret_cast<const char*>(r.data()), r.size());
            }
        fs::create_directories(Main.Paths.ProgramFolder + "Accounts");
        WriteFile(JunkFileName(Main.Paths, a.Name), data);
        WriteFile(JournalFileName(Main.Paths, a.Name), "journal of " + CleanFileName(a.Name));
      }
    }
  }
};

TEST_F(AccountDeletion, NothingOfAnotherAccountIsLostAndNothingOfTheDeletedOneStays) {
  const char* const names[] = {"Home", "Work", "Wo/rk", "Club", "home"};
  std::mt19937 random(20261217);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(Dir.Path());
    fs::create_directories(Dir.Path());
    Main.Accounts.Clear();
    UI.Calls.clear();
    const int count = 2 + static_cast<int>(random() % 5);
    std::vector<TAccountDisk> disk(count);
    for (int i = 0; i < count; ++i) {
      TAccountDisk& d = disk[i];
      d.Name = names[random() % 5];
      const std::string tag = "account" + std::to_string(i);
      if (random() % 3) d.Ids = "ids of " + tag + "\r\n";
      if (random() % 3) d.List = "listing of " + tag;
      for (int k = static_cast<int>(random() % 3); k > 0; --k)
        d.Archives.push_back(tag + "-" + std::to_string(k) + ".eml");
    }
    Build(disk);
    const int n = 1 + static_cast<int>(random() % count);
    const bool deleteArchives = random() % 2;
    TFailNumbered failing;
    failing.FailRename = random() % 4 == 0;
    TLayerScope layer(failing);
    UI.DialogAnswer = mrYes;
    UI.DialogAnswers = {mrYes, deleteArchives ? mrYes : mrNo};
    ASSERT_TRUE(DeleteAccount(Main, n));

    const TAccountDisk& gone = disk[n - 1];
    bool shared = false;
    for (int i = 0; i < count; ++i)
      if (i != n - 1 && CleanFileName(disk[i].Name) == CleanFileName(gone.Name)) shared = true;
    // The remaining accounts, under their new numbers, hold their own files or none.
    ASSERT_EQ(Main.Accounts.Count(), count - 1);
    for (int j = 1; j <= count - 1; ++j) {
      const TAccountDisk& own = disk[j < n ? j - 1 : j];
      const std::string ids =
          FileExists(ViewedIdsFileName(Main, j)) ? ReadFile(ViewedIdsFileName(Main, j)) : "";
      const std::string list =
          FileExists(AccountNumberFiles(Main, j)[1]) ? ReadFile(AccountNumberFiles(Main, j)[1]) : "";
      if (failing.FailRename) {  // lost at worst, never another account's
        EXPECT_TRUE(ids.empty() || ids == own.Ids) << j;
        EXPECT_TRUE(list.empty() || list == own.List) << j;
      } else {
        EXPECT_EQ(ids, own.Ids) << j;
        EXPECT_EQ(list, own.List) << j;
      }
      EXPECT_EQ(Main.Account(j).Name, own.Name);
      for (const std::string& archive : own.Archives)
        EXPECT_TRUE(FileExists(JunkFolder(Main.Paths) + archive)) << archive;
      if (!own.Archives.empty()) {
        EXPECT_TRUE(FileExists(JunkFileName(Main.Paths, own.Name))) << own.Name;
      }
    }
    // Nothing is left under a number no account has.
    for (const std::string& path : AccountNumberFiles(Main, count)) EXPECT_FALSE(FileExists(path)) << path;
    // The deleted account's junk list and journal go unless another account shares them;
    // its archives only when the user said so.
    if (!gone.Archives.empty()) {
      EXPECT_EQ(FileExists(JunkFileName(Main.Paths, gone.Name)), shared);
      EXPECT_EQ(FileExists(JournalFileName(Main.Paths, gone.Name)), shared);
      for (const std::string& archive : gone.Archives)
        EXPECT_EQ(FileExists(JunkFolder(Main.Paths) + archive), shared || !deleteArchives) << archive;
    }
    // The settings file holds the remaining accounts only: no section, no password of
    // the deleted one.
    TIniFile ini(Main.Paths.IniFileName);
    EXPECT_EQ(ini.ReadInteger("Options", "NumAccounts", 0), count - 1);
    EXPECT_FALSE(ini.SectionExists("Account" + std::to_string(count)));
    EXPECT_EQ(ReadFile(Main.Paths.IniFileName).find("pop" + std::to_string(n - 1) + ".example.org"),
              std::string::npos);
  }
}

// Dragging a tab renumbers the accounts: each one's numbered files go with it, over
// generated orders and moves, with renames failing now and then (a file is lost then,
// never handed to another account).
TEST_F(AccountDeletion, MovedAccountsKeepTheirOwnNumberedFiles) {
  std::mt19937 random(1712);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(Dir.Path());
    fs::create_directories(Dir.Path());
    Main.Accounts.Clear();
    const int count = 2 + static_cast<int>(random() % 5);
    std::vector<TAccountDisk> disk(count);
    for (int i = 0; i < count; ++i) {
      disk[i].Name = "Account " + std::to_string(i);
      if (random() % 3) disk[i].Ids = "ids of " + std::to_string(i);
      if (random() % 3) disk[i].List = "listing of " + std::to_string(i);
    }
    Build(disk);
    TFailNumbered failing;
    failing.FailRename = random() % 5 == 0;
    TLayerScope layer(failing);
    const int from = 1 + static_cast<int>(random() % count);
    int to = 1 + static_cast<int>(random() % count);
    if (to == from) to = from % count + 1;
    ASSERT_TRUE(MoveAccount(Main, from, to));
    for (int j = 1; j <= count; ++j) {
      const TAccountDisk& own = disk[std::stoi(Main.Account(j).Name.substr(8))];
      const std::string ids =
          FileExists(ViewedIdsFileName(Main, j)) ? ReadFile(ViewedIdsFileName(Main, j)) : "";
      const std::string list =
          FileExists(AccountNumberFiles(Main, j)[1]) ? ReadFile(AccountNumberFiles(Main, j)[1]) : "";
      if (failing.FailRename) {
        EXPECT_TRUE(ids.empty() || ids == own.Ids) << j;
        EXPECT_TRUE(list.empty() || list == own.List) << j;
      } else {
        EXPECT_EQ(ids, own.Ids) << j;
        EXPECT_EQ(list, own.List) << j;
      }
    }
    for (const auto& e : fs::directory_iterator(Dir.Path()))
      EXPECT_EQ(e.path().string().find(".moving"), std::string::npos) << e.path();
  }
}

// Another program on the folder is checking (it holds the check lock): the deletion is
// refused before anything changes, and goes through once that program is done.
TEST_F(AccountDeletion, ASecondProgramCheckingTheFolderHoldsTheDeletionBack) {
  Build({{"Home", "ids home", "list home", {"h1.eml"}},
         {"Work", "ids work", "list work", {"w1.eml"}},
         {"Club", "ids club", "", {}}});
  const auto before = Snapshot(Dir.Path());
  {
    TOtherProgramChecking other(Main.Paths.ProgramFolder);
    ASSERT_TRUE(other.Held());
    UI.DialogAnswers = {mrYes, mrYes};
    EXPECT_FALSE(DeleteAccount(Main, 2));
    EXPECT_FALSE(MoveAccount(Main, 1, 3));  // a dragged tab goes back, too
    EXPECT_EQ(Main.Accounts.Count(), 3);
    EXPECT_EQ(Main.Account(1).Name, "Home");
    EXPECT_EQ(Snapshot(Dir.Path()), before);
  }
  UI.DialogAnswers = {mrYes, mrYes};
  ASSERT_TRUE(DeleteAccount(Main, 2));
  EXPECT_EQ(ReadFile(ViewedIdsFileName(Main, 2)), "ids club");
  EXPECT_FALSE(FileExists(AccountNumberFiles(Main, 2)[1]));  // Club had no listing
  EXPECT_FALSE(FileExists(ViewedIdsFileName(Main, 3)));
  EXPECT_FALSE(FileExists(JunkFolder(Main.Paths) + "w1.eml"));
  EXPECT_TRUE(FileExists(JunkFolder(Main.Paths) + "h1.eml"));
  // A new account with the deleted one's name starts with nothing of it.
  const int added = AddPendingAccount(Main);
  Main.Account(added).Name = "Work";
  LoadJunkList(Main, added);
  EXPECT_TRUE(Main.Account(added).JunkList.empty());
  LoadViewedIds(Main, added);
  EXPECT_TRUE(Main.Account(added).ViewedIds->empty());
}

}  // namespace
