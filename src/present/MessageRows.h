#pragma once
// The model of the message list: which rows an account shows, each row's texts,
// icon and weight, the sort, the tab caption and icon, and the status texts.
// No widgets here; the Qt list only displays these rows.
#include <functional>
#include <string>
#include <vector>

#include "model/AccountItem.h"
#include "model/ItemKey.h"

// Row and header icon numbers (the sort by message status compares them).
enum TMessageIcon : int {
  iconPriorityHighest = 0,
  iconPriorityNormal = 2,
  iconPriorityLowest = 4,
  iconIgnored = 5,
  iconAttachment = 6,
  iconNew = 7,
  iconImportant = 9,
  iconSpam = 10,
  iconNewAttachment = 11,
  iconProtected = 12,
  iconProtectedNew = 13,
  iconProtectedAttachment = 14,
  iconProtectedNewAttachment = 15,
  iconSortDescending = 16,
  iconSortAscending = 17,
  iconJunk = 18,
  MessageIconCount = 19
};

// Pop icon numbers shared by the account tabs and the tray.
enum TPopIcon : int {
  popNoMail = 0,
  popMail = 1,
  popDisabled = 2,
  popError = 3,
  popChecking = 4,
  popBusy = 5,
  popCheckFrame1 = 6,
  popCheckFrame2 = 7,
  popCheckFrame3 = 8,
  popUnviewed = 9,
  PopIconCount = 10
};

// The list's columns. Their numbers are what the settings file stores as
// SortColumn, so they never change.
enum TListColumn : int { colFrom = 0, colTo = 1, colSubject = 2, colDate = 3, colSize = 4 };
// Sort columns besides the five above.
constexpr int SortNone = -1;
constexpr int SortMessageStatus = -2;

// Translates a program text for display; identity when no language is active.
using TTranslateFn = std::function<std::string(const std::string&)>;

// The icon of a message: priority, then attachment, new, protected, ignored,
// important and spam, each later step overriding the earlier ones.
int GetMessageIcon(const TMailItem& message);

// One row of the list. Message rows show the message number; junk rows (icon 18)
// their running number. Commands act on a row through its Key, never its texts.
struct TMessageRow {
  std::string Caption;  // From column: the sender name, or a junk entry's address
  std::string To;       // sub-item 0
  std::string Subject;  // sub-item 1
  std::string Date;     // sub-item 2
  std::string Size;     // sub-item 3: "12 KB"
  int Number = 0;       // sub-item 4: MsgNum, or the junk row's running number
  TItemKey Key;         // the message or junk entry the row stands for
  int Icon = 0;
  bool Unviewed = false;  // shown bold while the ShowViewed option is on
  bool IsJunk() const { return Icon == iconJunk; }
  // Texts of columns 0..4.
  const std::string& Column(int index) const;
};

TMessageRow MessageRowOf(const TMailItem& message, const std::string& kbText);
// A junk entry's row; key is the entry's (JunkKeysOf gives the keys of a junk list).
TMessageRow JunkRowOf(const TJunkEntry& entry, int number, const TItemKey& key, const std::string& kbText);

// Rows of an account in insertion order: junk rows first (junk list from its
// front), then messages in server order without allowed ones and, with
// hideViewed, without viewed ones.
std::vector<TMessageRow> BuildAccountRows(const TAccountItem& account, bool hideViewed,
                                          const std::string& kbText);

// The list's comparison for sortColumn (0..4, -1 none, -2 message status),
// multiplied by direction (+1 or -1). Unreadable dates count as now.
int CompareRows(const TMessageRow& a, const TMessageRow& b, int sortColumn, int direction, double now);

// The positions of rows in their stable CompareRows order (keys computed once
// per row): element i is the old position of the row that goes to place i.
std::vector<size_t> SortedOrder(const std::vector<TMessageRow>& rows, int sortColumn, int direction);
// Stable sort of rows by CompareRows.
void SortRows(std::vector<TMessageRow>& rows, int sortColumn, int direction);

// Caption and pop icon of an account's message tab. mode 1 is checking.
struct TTabState {
  std::string Caption;
  int Icon = popNoMail;
};
TTabState AccountTabState(const TAccountItem& account, int mode, bool hideViewed);

// Status bar panel 1, e.g. "4 messages." or "3 msgs. (1 ignored)".
std::string MessageCountText(const TAccountItem& account, bool hideViewed, const TTranslateFn& tr);
// Status bar panel 2, e.g. "120 KB".
std::string TotalSizeText(const TAccountItem& account, const TTranslateFn& tr);
