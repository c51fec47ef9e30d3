#include "check/AccountCheck.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "base/CheckClock.h"
#include "base/TextUtils.h"
#include "check/AccountStatus.h"
#include "check/ConnectAccount.h"
#include "check/DeletionGate.h"
#include "check/MessageRetrieval.h"
#include "check/MessageStream.h"
#include "check/ServerIds.h"
#include "filter/Autoresponder.h"
#include "mail/ConnectionError.h"
#include "model/CurrentMessage.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "platform/Desktop.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/DataLock.h"
#include "store/MailListing.h"

namespace {

// The most messages a full check requests ahead.
constexpr int kMaxStreamedMessages = 1000000;

bool ValidAccount(TPopMain& main, int n) { return n >= 1 && n <= main.Accounts.Count(); }

// The message loop of a quick check; false when it was not used (no unique ids).
// result becomes -1 when a message could not be processed.
bool QuickCheck(TPopMain& main, TCheckRun& run, int n, int& result) {
  TUidListing listing;
  if (!FetchUIDList(main, n, listing)) return false;
  // A listing kept from the last run (perhaps still being read) is this run's first
  // read: its messages stay new unless viewed, as the first full read would make them.
  const bool restored = TakeRestoredListing(main.Account(n));
  TMailItems& mail = *main.Account(n).Mail;
  mail.SetAllNumbers(-1);
  if (!restored) mail.SetAllNew(false);
  std::vector<int> unknown;
  for (const TUidListing::TEntry& e : listing.Entries) {
    if (TMailItem* item = mail.FindUnmatchedByUID(e.Uid))
      item->MsgNum = e.Number;
    else
      unknown.push_back(e.Number);
  }
  mail.DeleteUnmatched();
  TMessageStream stream(main, run, n, unknown);
  const TViewedKeys viewed(main.Account(n));
  const long long total = static_cast<long long>(listing.Entries.size());
  long long done = total - static_cast<long long>(unknown.size());
  for (int number : unknown) {
    if (!ProcessNewMessage(main, run, n, number, &viewed)) {
      result = -1;
      break;
    }
    main.UI.SetProgress(++done, total);
    main.UI.ProcessMessages();
  }
  stream.Finish();
  return true;
}

void FullCheck(TPopMain& main, TCheckRun& run, int n, int& result) {
  TAccountItem& a = main.Account(n);
  const int count = a.ProtocolObj->CheckMessages();
  TakeRestoredListing(a);  // read afresh: nothing restored is kept
  a.Mail->Clear();
  main.UI.SetProgress(0, count > 0 ? count : 0);
  // A count no real mailbox reaches is read one message at a time, as it comes.
  std::vector<int> numbers;
  if (count <= kMaxStreamedMessages)
    for (int m = 1; m <= count; ++m) numbers.push_back(m);
  TMessageStream stream(main, run, n, numbers);
  const TViewedKeys viewed(a);
  for (int m = 1; m <= count; ++m) {
    if (!ProcessNewMessage(main, run, n, m, &viewed)) {
      result = -1;
      break;
    }
    main.UI.SetProgress(m, count);
    main.UI.ProcessMessages();
  }
  stream.Finish();
}

int RunCheck(TPopMain& main, TCheckRun& run, int accountNum, bool announce);

// One check at a time on a program folder, across programs (the window and
// tarnwell-cli): waits, with the window responsive, while another program checks.
// Null when Stop was pressed or the other check did not end within the time-out.
std::unique_ptr<TDataLock> WaitForCheckLock(TPopMain& main, const TCheckRun& run) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::max(main.Settings.TimeOut, 60));
  for (;;) {
    auto lock = std::make_unique<TDataLock>(main.Paths.ProgramFolder, "check", false);
    if (lock->Held()) return lock;
    if (run.Aborted || std::chrono::steady_clock::now() > deadline) return nullptr;
    main.UI.ProcessMessages();
    ::usleep(50000);
  }
}

// Closing the connection, then the close of the check (junk list, journal and the
// deletion gate), the important balloon.
void ClosingSteps(TPopMain& main, TCheckRun& run, int n, bool deleting) {
  // The challenges queued by the filter go out beside the close (deletion included)
  // and are waited for at its end, however it ends.
  struct TChallengesDone {
    TPopMain& Main;
    TCheckRun& Run;
    ~TChallengesDone() {
      try {
        FinishChallenges(Main, Run);
      } catch (...) {}
    }
  } challengesDone{main, run};
  main.UI.SetBusyCursor(false);
  main.UI.ResetToolbarHighlight();
  TPluginProtocol* proto = main.Account(n).ProtocolObj;
  const auto disconnect = [proto] {
    if (proto && proto->Connected()) proto->Disconnect();
  };
  const int id = main.Account(n).Id;
  // A check the user stopped deletes nothing: Stop leaves the mailbox as it was. The
  // deletion and its re-check run once per check: what the re-check queues waits for
  // the next check, so a server that keeps deleted mail cannot make it loop.
  deleting = deleting && !run.Aborted && !run.Rechecking;
  if (run.Rechecking) disconnect();
  // The gate deletes on this connection while it is open, then closes it.
  if (!run.Rechecking)
    CloseAccountCheck(main, run, id, deleting, disconnect, [&] {
      if (const int now = main.Accounts.NumberOf(id)) RunCheck(main, run, now, false);
    });
  disconnect();
  if ((n = main.Accounts.NumberOf(id)) != 0 && run.ImportantFound) main.UI.ShowImportantMessages(n);
}

void ConnectionFailed(TPopMain& main, const TCheckRun& run, int n, const std::exception& e) {
  main.UI.SetBusyCursor(false);
  TAccountItem& a = main.Account(n);
  if (run.Aborted) {
    a.Status = Translate("User Aborted.") + " -- " + main.NowText();
  } else {
    // The status line and the tray hint say why, not what the last good check said.
    a.Status = Translate("Error:") + " " + TrimBlanks(e.what(), kWhiteSpace) + " -- " + main.NowText();
    // "Ignore Connection Errors": the error shows in the status line and the tray hint only.
    if (!main.Settings.NoError) main.UI.ShowConnectionError(n, e.what());
  }
  a.Error = true;
}

// The wind-up of a started check, each part run once whichever way the check ends.
// A return hides the progress panel and records the time the check ended (unless the
// check did so already); an exception first turns the busy cursor off and runs the
// closing steps when the connection was made and they have not run, then does the
// same, and passes on.
class TCheckWindUp {
 public:
  TCheckWindUp(TPopMain& main, TCheckRun& run, int n)
      : FMain(main), FRun(run), FAccount(n), FExceptions(std::uncaught_exceptions()) {}
  ~TCheckWindUp() {
    if (std::uncaught_exceptions() > FExceptions) {
      // Not a connection error: it passes on once the check is wound up.
      FMain.UI.SetBusyCursor(false);
      if (FConnected && !FClosed) {
        FClosed = true;
        try {
          // Something unforeseen broke the check: its copies and entries are kept,
          // nothing is deleted.
          ClosingSteps(FMain, FRun, FAccount, false);
        } catch (...) {}
      }
    }
    HidePanel();
    Stamp();
  }
  TCheckWindUp(const TCheckWindUp&) = delete;
  TCheckWindUp& operator=(const TCheckWindUp&) = delete;

  // The connection is made: from now on the closing steps belong to the wind-up.
  void Connected() { FConnected = true; }
  bool IsConnected() const { return FConnected; }
  // The closing steps, once; a connection error in them passes to the caller.
  void Close() {
    if (FClosed) return;
    FClosed = true;
    ClosingSteps(FMain, FRun, FAccount, true);
  }
  void HidePanel() {
    if (FPanelHidden) return;
    FPanelHidden = true;
    FMain.UI.ShowProgressPanel(false);
  }
  void Stamp() {
    if (FStamped) return;
    FStamped = true;
    FMain.Run.LastCheckTime = FMain.NowText();
  }

 private:
  TPopMain& FMain;
  TCheckRun& FRun;
  int FAccount;
  int FExceptions;
  bool FConnected = false;
  bool FClosed = false;
  bool FPanelHidden = false;
  bool FStamped = false;
};

// The check of account accountNum within run (see CheckAccount).
int RunCheck(TPopMain& main, TCheckRun& run, int accountNum, bool announce) {
  if (!ValidAccount(main, accountNum)) return 0;
  TAccountItem& a = main.Account(accountNum);
  int result = 0;
  if (main.Settings.CheckOnline && !IsOnline()) {
    a.Status = Translate("Not On-Line");
    return 0;
  }
  if (main.Run.Busy.Checking() && announce) {
    ReportAccountError(main, accountNum, "Error:", true, Translate("Still busy checking"));
    return 0;
  }
  // A preview is downloading over the connection the check needs: the check waits in the
  // queue and runs once the download has ended, which it never cuts short.
  if (main.Run.Busy.Is(TBusyKind::Preview)) {
    main.Run.CheckQueue.Push(a.Id);
    a.Status = Translate("Waiting for the preview download to finish.");
    main.UI.UpdateAccountTab(accountNum, false);
    return 0;
  }
  run.RuleSoundChosen = !announce;
  run.RuleSound.clear();
  run.DeleteList.clear();
  run.Queued.clear();
  run.Copies.clear();
  if (!run.Rechecking) {
    run.Journaled.clear();
    run.Problem.clear();
    run.JunkSaveFailed = false;
  }
  run.ImportantFound = false;
  if (!a.ProtocolObj) {
    ReportAccountError(main, accountNum, "Error:", false,
                       Translate("No protocol defined for account") + " " + a.Name);
    return 0;
  }
  if (!a.Mail) a.Mail = std::make_shared<TMailItems>();

  TBusyScope checking(main.Run.Busy, TBusyKind::Check);
  run.Aborted = false;
  RefreshLocalTimeZone();  // read once for the whole check, not once per message
  main.UI.ShowProgressPanel(true);
  main.UI.SetProgress(0, 0);
  main.UI.ProcessMessages();
  const int id = a.Id;
  const std::unique_ptr<TDataLock> lock = WaitForCheckLock(main, run);
  if ((accountNum = main.Accounts.NumberOf(id)) == 0) return 0;
  if (!lock) {
    main.UI.ShowProgressPanel(false);
    if (run.Aborted) {  // stopped while it waited: as a check stopped while it ran
      TAccountItem& stopped = main.Account(accountNum);
      stopped.Status = Translate("User Aborted.") + " -- " + main.NowText();
      stopped.Error = true;
      return -1;
    }
    ReportAccountError(main, accountNum, "Error:", true,
                       Translate("Another Tarnwell is checking mail in this data folder."));
    return 0;
  }

  TAccountItem& acc = main.Account(accountNum);
  TPluginProtocol& proto = *acc.ProtocolObj;
  TCheckWindUp windUp(main, run, accountNum);
  if (proto.Connected()) {
    a.Status = Translate("Error:") + " " + Translate("Already Connected");
    proto.Disconnect();
    a.Error = true;
    return 0;
  }
  main.UI.SetBusyCursor(true);
  try {
    ConnectAccount(main, accountNum);
    windUp.Connected();
    if (!run.Rechecking) {
      // What a killed check left: its copies, its deletions, and its challenges (sent in
      // this check's session).
      ReconcileJournal(main, run, accountNum);
      ResumePendingChallenges(main, run, accountNum);
    }
    if (ShownAccount(main) == accountNum) main.UI.ClearMessageList();
    // The re-check after a deletion knows every message from this very check: with
    // their ids (SafeDelete) one listing tells what is left, whatever the options say.
    const bool quickWanted = (main.Settings.QuickCheck && !main.Run.ForceFullCheck) ||
                             (run.Rechecking && main.Settings.SafeDelete);
    bool quick = false;
    if (quickWanted) quick = QuickCheck(main, run, accountNum, result);
    if (!quick) FullCheck(main, run, accountNum, result);
    UpdateAccountTotals(main, accountNum);
    if (!run.Aborted && result >= 0 && run.Problem.empty() && !run.JunkSaveFailed) {
      if (announce) a.Status = Translate(quick ? "Quick Checked:" : "Checked:") + " " + main.NowText();
      a.Error = false;
    }
  } catch (const EConnectionError& e) {
    ConnectionFailed(main, run, accountNum, e);
    result = -1;
  }
  if (windUp.IsConnected()) {
    try {
      windUp.Close();
    } catch (const EConnectionError& e) {
      if ((accountNum = main.Accounts.NumberOf(id)) == 0) return -1;
      ConnectionFailed(main, run, accountNum, e);
      result = -1;
    }
  }
  if ((accountNum = main.Accounts.NumberOf(id)) == 0) return -1;
  TAccountItem& after = main.Account(accountNum);

  // A message left alone (not archived, so not deleted) is what the status says last.
  if (!run.Rechecking && !run.Aborted && result >= 0 && !run.Problem.empty() && !run.JunkSaveFailed &&
      ValidAccount(main, accountNum))
    ReportAccountError(main, accountNum, "Error:", true, run.Problem);

  windUp.HidePanel();
  if (announce && after.Mail->Count() > 0 && CountNew(after) > 0) main.UI.NotifyNewMail(accountNum);
  if (result >= 0) result = after.Mail->Count();
  windUp.Stamp();
  // Junk entries that cannot be saved are lost at the next start: an error of the check.
  std::string error;
  bool saved = false;
  try {
    saved = SaveJunkList(main, accountNum, &error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!saved && !run.JunkSaveFailed) {
    run.JunkSaveFailed = true;
    ReportAccountError(main, accountNum, "Error:", false,
                       Translate("The junk list could not be saved:") + " " + error);
  }
  if (run.JunkSaveFailed && !run.Rechecking) result = -1;
  // The listing is kept for the next run while the check lock is still held; it only
  // saves reading headers again, so a failure to write it is no error of the check.
  if (!run.Rechecking) SaveMailListing(main, accountNum);
  return result;
}

}  // namespace

int CheckAccount(TPopMain& main, int accountNum, bool announce) {
  TCheckRun run(announce);
  return CheckAccount(main, run, accountNum, announce);
}

int CheckAccount(TPopMain& main, TCheckRun& run, int accountNum, bool announce) {
  TActiveCheckRun active(main.Run.ActiveRun, run);
  return RunCheck(main, run, accountNum, announce);
}
