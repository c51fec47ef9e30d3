/*
 * Connects the viewed-state commands to the UI. Account numbers are 1-based while the selected tab
 * index is 0-based, and tray and list refreshes follow the marking.
 */
#include "commands/ViewedCommands.h"

#include "model/MailCounts.h"
#include "state/PopMain.h"

void MarkAccountViewed(TPopMain& main, int accountNum) {
  if (accountNum == -1) {
    const int tab = main.UI.SelectedAccountTab();
    if (tab < 0) return;
    // Tab index 0 is account 1.
    accountNum = tab + 1;
  }
  if (accountNum < 1 || accountNum > main.Accounts.Count()) return;
  // The tray is refreshed only when the account overload returns true.
  if (!MarkAccountViewed(main.Account(accountNum))) return;
  main.UI.UpdateTrayIcon();
}

void actMarkViewedExecute(TPopMain& main) {
  for (int n = 1; n <= main.Accounts.Count() && n <= main.Accounts.Count(); ++n) MarkAccountViewed(main, n);
  main.UI.CloseMailInfo();
  const int tab = main.UI.SelectedAccountTab();
  if (main.UI.MainWindowVisible() && tab >= 0) main.UI.ShowAccountMessages(tab + 1);
}

void ShowMailInfo(TPopMain& main, bool onlyWithMail) {
  if (main.Accounts.Count() < 1) return;
  main.UI.ShowMailInfo(onlyWithMail);
}
