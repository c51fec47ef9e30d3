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
// Sum of CountNew over accounts 1..numAccounts.
int CountAllNew(const TAccountItems& accounts, int numAccounts);
// Number (from 1) of the first account whose last check failed; 0 when none.
int FirstErrorAccount(const TAccountItems& accounts, int numAccounts);

// Marks every message viewed and makes ViewedIds hold exactly their keys.
// False (nothing changed) when the account has no messages.
bool MarkAccountViewed(TAccountItem& account);
