#pragma once
// Counters over an account's messages and the viewed state, as the message
// list, the tab captions and the tray icon use them.
#include "model/AccountItem.h"

class TAccountItems;

// Number of messages of an account (0 when it has no message collection).
int MessageCount(const TAccountItem& account);
// Messages not viewed and not ignored.
int CountUnviewed(const TAccountItem& account);
// Messages new since the previous check and not ignored.
int CountNew(const TAccountItem& account);
// Messages marked as spam.
int CountSpam(const TAccountItem& account);
// Ignored messages; viewed ones are left out while hideViewed is on.
int CountIgnored(const TAccountItem& account, bool hideViewed);
// Sum of CountNew over every account.
int CountAllNew(const TAccountItems& accounts);
// Number (from 1) of the first account whose last check failed; 0 when none.
int FirstErrorAccount(const TAccountItems& accounts);

// Marks every message viewed and makes ViewedIds hold exactly their keys.
// False (nothing changed) when the account has no messages.
bool MarkAccountViewed(TAccountItem& account);

// What the tray announces, counted over every account: nothing while
// automatic checking is off. The window's tray and the action codes read the same
// numbers, so the window and the headless program act alike.
struct TTrayCounts {
  int TrayCount = 0;          // the number announced: unviewed (ResetTray) or all, less ignored
  int FirstMailAccount = -1;  // number of the first account with counted mail
  int Total = 0, Unviewed = 0, New = 0;
};
TTrayCounts ComputeTrayCounts(const TAccountItems& accounts, bool autoCheck, bool resetTray);
