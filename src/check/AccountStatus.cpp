/*
 * Keeps an account's derived totals and error status in step with its list, and carries out Stop.
 * UpdateAccountTotals rebuilds the key set and sums from the account's Mail list.
 * ReportAccountError records the status and refreshes the tab before any popup. StopChecking
 * closes connections, marks the active run aborted and clears Busy.
 */
#include "check/AccountStatus.h"

#include "base/CheckClock.h"
#include "base/TextUtils.h"
#include "mail/PluginProtocol.h"
#include "model/Language.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

namespace {
// Account numbers run from 1 to Count, so the 0 that ShownAccount gives with no tab selected is
// rejected.
bool KnownAccount(TPopMain& main, int n) { return n >= 1 && n <= main.Accounts.Count(); }
}  // namespace

void UpdateAccountTotals(TPopMain& main, int accountNum) {
  TAccountItem& a = main.Account(accountNum);
  // Cleared first, so an account without a Mail list ends with no keys, size 0 and no ignored
  // messages.
  a.PreviousKeys.clear();
  a.TotalSize = 0;
  a.IgnoredCount = 0;
  if (!a.Mail) return;
  a.PreviousKeys.reserve(static_cast<size_t>(a.Mail->Count()));
  for (int i = 0; i < a.Mail->Count(); ++i) {
    const TMailItem& m = a.Mail->Items(i);
    a.PreviousKeys.insert(m.MsgKey);
    a.TotalSize += m.Size;
    if (m.Ignored) ++a.IgnoredCount;
  }
}

void ReportAccountError(TPopMain& main, int accountNum, const std::string& caption, bool quiet,
                        const std::string& message) {
  if (!KnownAccount(main, accountNum)) return;
  TAccountItem& a = main.Account(accountNum);
  const std::string title = Translate(caption);
  const std::string text = TrimBlanks(message, " \t\r\n");
  a.Error = true;
  a.Status = title + " " + text + " -- " + main.NowText();
  main.UI.UpdateAccountTab(accountNum, false);
  // A quiet report still sets Status and Error and refreshes the tab; only the balloon or dialog
  // is skipped.
  if (quiet) return;
  if (main.Run.InTray)
    main.UI.ShowBalloon(title, text, TBalloonKind::Error, 15);
  else
    main.UI.ShowMessageDlg(title + "\r\n\r\n" + text, TMsgDlgType::Error, mbOK);
}

void StopChecking(TPopMain& main) {
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    TPluginProtocol* proto = main.Account(n).ProtocolObj;
    // Each disconnect has its own try, so one protocol that throws does not leave the later
    // accounts connected.
    try {
      if (proto && proto->Connected()) proto->Disconnect();
    } catch (...) {}
  }
  if (main.Run.ActiveRun) main.Run.ActiveRun->Aborted = true;
  main.Run.Busy.Clear();
}

// The tab index counts from 0, so no selection (-1) gives 0.
int ShownAccount(TPopMain& main) { return main.UI.SelectedAccountTab() + 1; }
