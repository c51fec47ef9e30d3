#pragma once
// The viewed state from the user's side: marking accounts viewed, "Mark as
// &Viewed", and the "Mail Info" notification.
class TPopMain;

// Marks every message of account n viewed (-1: the selected tab's account) and
// refreshes the tray. Nothing happens without tabs or messages.
void MarkAccountViewed(TPopMain& main, int accountNum);
// "Mark as &Viewed": every account, the pop-up closed, the list rebuilt.
void actMarkViewedExecute(TPopMain& main);
// "Mail Info": the information pop-up or balloon; onlyWithMail leaves out
// accounts without messages.
void ShowMailInfo(TPopMain& main, bool onlyWithMail);
