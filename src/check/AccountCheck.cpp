#include "check/AccountCheck.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <random>
#include <unordered_set>

#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "base/CheckClock.h"
#include "base/TextUtils.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "platform/Desktop.h"
#include "check/MessageRetrieval.h"
#include "check/MessageStream.h"

#include "store/AccountStore.h"
#include "check/ConnectAccount.h"
#include "mail/ConnectionError.h"
#include "check/DeleteMessages.h"

namespace {

// Trims blanks, tabs and line ends (server replies end with CR LF).
std::string Trim(const std::string& s) { return TrimBlanks(s, " \t\r\n"); }

// The message number at the start of a listing line; 0 when it is not a positive number.
int LineNumber(const std::string& line) {
  const std::string word = line.substr(0, line.find(' '));
  if (word.empty() || word.size() > 9) return 0;
  for (char c : word)
    if (c < '0' || c > '9') return 0;
  return std::atoi(word.c_str());
}

std::string LineUid(const std::string& line) {
  const size_t sp = line.find(' ');
  return sp == std::string::npos ? std::string() : line.substr(sp + 1);
}

// The most messages a full check requests ahead.
constexpr int kMaxStreamedMessages = 1000000;

bool ValidAccount(TPopMain& main, int n) { return n >= 1 && n <= main.Accounts.Count(); }

// The message loop of a quick check; false when it was not used (no unique ids).
// result becomes -1 when a message could not be processed.
bool QuickCheck(TPopMain& main, TCheckRun& run, int n, int& result) {
  std::vector<std::string> list;
  if (!FetchUIDList(main, n, list)) return false;
  TMailItems& mail = *main.Account(n).Mail;
  mail.SetAllNumbers(-1);
  mail.SetAllNew(false);
  for (std::string& line : list) {
    const int number = LineNumber(line);
    const std::string uid = LineUid(line);
    if (number <= 0) {
      line.clear();  // not a listing line
      continue;
    }
    // An empty id would match every message stored without one.
    if (uid.empty()) continue;
    if (TMailItem* item = mail.FindUnmatchedByUID(uid)) {
      item->MsgNum = number;
      line.clear();
    }
  }
  mail.DeleteUnmatched();
  std::vector<int> unknown;
  for (const std::string& line : list)
    if (!line.empty()) unknown.push_back(LineNumber(line));
  TMessageStream stream(main, run, n, unknown);
  const long long total = static_cast<long long>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].empty() && !ProcessNewMessage(main, run, n, LineNumber(list[i]))) {
      result = -1;
      break;
    }
    main.UI.SetProgress(static_cast<long long>(i), total);
    main.UI.ProcessMessages();
  }
  stream.Finish();
  return true;
}

void FullCheck(TPopMain& main, TCheckRun& run, int n, int& result) {
  TAccountItem& a = main.Account(n);
  const int count = a.ProtocolObj->CheckMessages();
  a.Mail->Clear();
  main.UI.SetProgress(0, count > 0 ? count : 0);
  // A count no real mailbox reaches is read one message at a time, as it comes.
  std::vector<int> numbers;
  if (count <= kMaxStreamedMessages)
    for (int m = 1; m <= count; ++m) numbers.push_back(m);
  TMessageStream stream(main, run, n, numbers);
  for (int m = 1; m <= count; ++m) {
    if (!ProcessNewMessage(main, run, n, m)) {
      result = -1;
      break;
    }
    main.UI.SetProgress(m, count);
    main.UI.ProcessMessages();
  }
  stream.Finish();
}

int RunCheck(TPopMain& main, TCheckRun& run, int accountNum, bool announce);

// Closing the connection, deleting what the filter queued, the important balloon.
void ClosingSteps(TPopMain& main, TCheckRun& run, int n) {
  main.UI.SetBusyCursor(false);
  main.UI.ResetToolbarHighlight();
  TPluginProtocol* proto = main.Account(n).ProtocolObj;
  if (proto && proto->Connected()) proto->Disconnect();
  // A check the user stopped deletes nothing: Stop leaves the mailbox as it was. The
  // deletion and its re-check run once per check: what the re-check queues waits for
  // the next check, so a server that keeps deleted mail cannot make it loop.
  if (!run.DeleteList.empty() && !run.Aborted && !run.Rechecking) {
    if (!run.RuleSound.empty()) main.UI.NotifyNewMail(n);
    std::vector<int> numbers = run.DeleteList;
    // The junk entries go to disk before their messages leave the server; when they
    // cannot, the archived messages stay where they are.
    std::string error;
    if (!SaveJunkList(main, n, &error)) {
      run.JunkSaveFailed = true;
      std::erase_if(numbers, [&](int m) {
        return std::find(run.Archived.begin(), run.Archived.end(), m) != run.Archived.end();
      });
      ReportAccountError(main, n, "Error:", false,
                         Translate("The junk list could not be saved:") + " " + error + "\r\n" +
                             Translate("The archived messages stay on the server."));
    }
    if (numbers.empty()) {
      if (run.ImportantFound) main.UI.ShowImportantMessages(n);
      return;
    }
    // The re-check sees every remaining message as known; the ones that arrived with
    // this check stay new, so they are still announced and marked.
    std::unordered_set<std::string> newKeys;
    TMailItems& before = *main.Account(n).Mail;
    for (int i = 0; i < before.Count(); ++i)
      if (before.Items(i).New) newKeys.insert(before.Items(i).MsgKey);
    run.DeletedKeys.clear();
    for (int m : numbers)
      if (const TMailItem* item = before.FindByNumber(m); item && !item->MsgKey.empty())
        run.DeletedKeys.push_back(item->MsgKey);
    const int id = main.Account(n).Id;
    DeleteMessages(main, n, numbers);
    // The re-check belongs to this check: it starts the run's state afresh, as any
    // check does, and what it finds is what the rest of this check sees.
    run.Rechecking = true;
    try {
      RunCheck(main, run, n, false);
    } catch (...) {
      run.Rechecking = false;
      throw;
    }
    run.Rechecking = false;
    if ((n = main.Accounts.NumberOf(id)) == 0) return;
    TMailItems& after = *main.Account(n).Mail;
    int kept = 0;
    for (int i = 0; i < after.Count(); ++i) {
      const std::string& key = after.Items(i).MsgKey;
      if (newKeys.count(key) && !after.Items(i).Viewed) after.Items(i).New = true;
      if (std::find(run.DeletedKeys.begin(), run.DeletedKeys.end(), key) != run.DeletedKeys.end()) ++kept;
    }
    run.DeletedKeys.clear();
    // A server that answers DELE with +OK and keeps the message: said, not retried.
    if (kept > 0 && !run.Aborted)
      ReportAccountError(main, n, "Error:", false,
                         std::to_string(kept) + " " +
                             Translate("message(s) queued for deletion are still on the server."));
  }
  if (run.ImportantFound) main.UI.ShowImportantMessages(n);
}

void ConnectionFailed(TPopMain& main, const TCheckRun& run, int n, const std::exception& e) {
  main.UI.SetBusyCursor(false);
  TAccountItem& a = main.Account(n);
  if (run.Aborted) {
    a.Status = Translate("User Aborted.") + " -- " + NowText();
  } else {
    // The status line and the tray hint say why, not what the last good check said.
    a.Status = Translate("Error:") + " " + TrimBlanks(e.what(), kWhiteSpace) + " -- " + NowText();
    main.UI.ShowConnectionError(n, e.what());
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
          ClosingSteps(FMain, FRun, FAccount);
        } catch (...) {
        }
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
    ClosingSteps(FMain, FRun, FAccount);
  }
  void HidePanel() {
    if (FPanelHidden) return;
    FPanelHidden = true;
    FMain.UI.ShowProgressPanel(false);
  }
  void Stamp() {
    if (FStamped) return;
    FStamped = true;
    FMain.FLastCheckTime = NowText();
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
  if (main.Busy.Checking() && announce) {
    ReportAccountError(main, accountNum, "Error:", true, Translate("Still busy checking"));
    return 0;
  }
  run.RuleSoundChosen = !announce;
  run.RuleSound.clear();
  run.DeleteList.clear();
  run.Archived.clear();
  if (!run.Rechecking) {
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

  TBusyScope checking(main.Busy, TBusyKind::Check);
  run.Aborted = false;
  main.UI.ShowProgressPanel(true);
  main.UI.SetProgress(0, 0);
  main.UI.ProcessMessages();

  TPluginProtocol& proto = *a.ProtocolObj;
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
    if (ShownAccount(main) == accountNum) main.UI.ClearMessageList();
    // The re-check after a deletion knows every message from this very check: with
    // their ids (SafeDelete) one listing tells what is left, whatever the options say.
    const bool quickWanted =
        (main.Settings.QuickCheck && !main.ForceFullCheck) || (run.Rechecking && main.Settings.SafeDelete);
    bool quick = false;
    if (quickWanted) quick = QuickCheck(main, run, accountNum, result);
    if (!quick) FullCheck(main, run, accountNum, result);
    UpdateAccountTotals(main, accountNum);
    if (!run.Aborted && result >= 0 && run.Problem.empty() && !run.JunkSaveFailed) {
      if (announce)
        a.Status = Translate(quick ? "Quick Checked:" : "Checked:") + " " + NowText();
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
      ConnectionFailed(main, run, accountNum, e);
      result = -1;
    }
  }

  // A message left alone (not archived, so not deleted) is what the status says last.
  if (!run.Rechecking && !run.Aborted && result >= 0 && !run.Problem.empty() && ValidAccount(main, accountNum))
    ReportAccountError(main, accountNum, "Error:", true, run.Problem);

  windUp.HidePanel();
  if (announce && a.Mail->Count() > 0 && CountNew(a) > 0) main.UI.NotifyNewMail(accountNum);
  if (result >= 0) result = a.Mail->Count();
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
    ReportAccountError(main, accountNum, "Error:", false, Translate("The junk list could not be saved:") + " " + error);
  }
  if (run.JunkSaveFailed && !run.Rechecking) result = -1;
  return result;
}

}  // namespace

int CheckAccount(TPopMain& main, int accountNum, bool announce) {
  TCheckRun run(announce);
  return CheckAccount(main, run, accountNum, announce);
}

int CheckAccount(TPopMain& main, TCheckRun& run, int accountNum, bool announce) {
  TActiveCheckRun active(main.ActiveRun, run);
  return RunCheck(main, run, accountNum, announce);
}

bool FetchUIDList(TPopMain& main, int accountNum, std::vector<std::string>& list) {
  TAccountItem& a = main.Account(accountNum);
  if (!a.UIDLSupported || !a.ProtocolObj) return false;
  TPluginText text(*a.ProtocolObj);
  bool ok = false;
  try {
    ok = a.ProtocolObj->UIDL(text.Out(), -1);
    list = SplitAtLineFeeds(text.Take());
  } catch (...) {
    return false;
  }
  if (!ok) {
    a.UIDLSupported = false;
    list.clear();
  }
  return ok;
}

std::string GetMessageUID(TPopMain& main, int accountNum, int msgNum) {
  TAccountItem& a = main.Account(accountNum);
  std::vector<std::string> list;
  bool ok = false;
  if (a.UIDLSupported && a.ProtocolObj) {
    TPluginText text(*a.ProtocolObj);
    TPluginText all(*a.ProtocolObj);
    try {
      ok = a.ProtocolObj->UIDL(text.Out(), msgNum);
      std::string got = text.Take();
      if (ok) {
        list = SplitAtLineFeeds(got);
      } else {
        // "-ERR" for one number also means "no such message" (it was removed since the
        // last check). Only a server that refuses the whole listing as well lacks unique
        // ids; otherwise one missing message would switch the safe-delete test off for
        // the numbers that follow it.
        const bool listed = a.ProtocolObj->UIDL(all.Out(), -1);
        all.Release();
        if (!listed) a.UIDLSupported = false;
      }
    } catch (...) {
      text.Release();
      all.Release();
      ok = false;
    }
  }
  if (ok && !list.empty()) return LineUid(list.front());
  static std::mt19937 random{std::random_device{}()};
  return "Error" + std::to_string(std::uniform_int_distribution<int>(0, 9999)(random));
}

void UpdateAccountTotals(TPopMain& main, int accountNum) {
  TAccountItem& a = main.Account(accountNum);
  a.PreviousKeys.clear();
  a.TotalSize = 0;
  a.IgnoredCount = 0;
  if (!a.Mail) return;
  for (int i = 0; i < a.Mail->Count(); ++i) {
    const TMailItem& m = a.Mail->Items(i);
    a.PreviousKeys += m.MsgKey;
    a.TotalSize += m.Size;
    if (m.Ignored) ++a.IgnoredCount;
  }
}

void ReportAccountError(TPopMain& main, int accountNum, const std::string& caption, bool quiet,
                        const std::string& message) {
  if (!ValidAccount(main, accountNum)) return;
  TAccountItem& a = main.Account(accountNum);
  const std::string title = Translate(caption);
  const std::string text = Trim(message);
  a.Error = true;
  a.Status = title + " " + text + " -- " + NowText();
  main.UI.UpdateAccountTab(accountNum, false);
  if (quiet) return;
  if (main.FInTray)
    main.UI.ShowBalloon(title, text, TBalloonKind::Error, 15);
  else
    main.UI.ShowMessageDlg(title + "\r\n\r\n" + text, TMsgDlgType::Error, mbOK);
}

void StopChecking(TPopMain& main) {
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    TPluginProtocol* proto = main.Account(n).ProtocolObj;
    try {
      if (proto && proto->Connected()) proto->Disconnect();
    } catch (...) {
    }
  }
  if (main.ActiveRun) main.ActiveRun->Aborted = true;
  main.Busy.Clear();
}

int ShownAccount(TPopMain& main) { return main.UI.SelectedAccountTab() + 1; }
