/*
 * Builds the message list's rows from an account's junk entries and mail items, sorts them, and
 * derives the account tab's caption and icon plus the count and size texts. BuildAccountRows puts
 * the junk rows first and the listed mail after them; each row carries its display texts, an icon
 * number, a message number and a key. SortedOrder computes one key per row for the chosen column
 * and stable-sorts row indices, and SortRows applies that order. CompareRows compares two rows
 * directly by the same column choice.
 */
#include "present/MessageRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "base/LocalTimeText.h"
#include "model/MailCounts.h"
#include "present/MessageOrder.h"

int GetMessageIcon(const TMailItem& m) {
  // Priorities 0 to 4 serve directly as the icon number. Each later step overrides the one before,
  // so Spam wins over Important, which wins over Ignored, the Protected icons, New and Attachment.
  int icon = m.Priority <= 4 ? static_cast<int>(m.Priority) : static_cast<int>(iconPriorityNormal);
  if (m.Attachment) icon = iconAttachment;
  if (m.New) icon = iconNew;
  if (m.New && m.Attachment) icon = iconNewAttachment;
  if (m.Protected) {
    if (m.Attachment)
      icon = m.New ? iconProtectedNewAttachment : iconProtectedAttachment;
    else
      icon = m.New ? iconProtectedNew : iconProtected;
  }
  // A protected message keeps its protected icon even when it is ignored.
  if (m.Ignored && !m.Protected) icon = iconIgnored;
  if (m.Important) icon = iconImportant;
  if (m.Spam) icon = iconSpam;
  return icon;
}

const std::string& TMessageRow::Column(int index) const {
  switch (index) {
    case colFrom: return Caption;
    case colTo: return To;
    case colSubject: return Subject;
    case colDate: return Date;
    // colSize and every other index return the size text.
    default: return Size;
  }
}

TMessageRow MessageRowOf(const TMailItem& m, const std::string& kbText) {
  TMessageRow row;
  row.Caption = m.From;
  row.To = m.To;
  row.Subject = m.Subject;
  row.Date = m.Date;
  // For example, Size 12 with kbText "KB" gives "12 KB", and sorting reads the 12 back from its
  // digits.
  row.Size = std::to_string(m.Size) + " " + kbText;
  row.Number = m.MsgNum;
  row.Key = MessageKeyOf(m);
  row.Icon = GetMessageIcon(m);
  row.Unviewed = !m.Viewed;
  return row;
}

TMessageRow JunkRowOf(const TJunkEntry& e, int number, const TItemKey& key, const std::string& kbText) {
  TMessageRow row;
  row.Caption = e.Sender;
  row.To = e.Recipients;
  row.Subject = e.Subject;
  row.Date = ShortDateText(e.Date);
  row.Size = std::to_string(e.SizeKB) + " " + kbText;
  row.Number = number;
  row.Key = key;
  row.Icon = iconJunk;
  // Junk rows always count as unviewed.
  row.Unviewed = true;
  return row;
}

std::vector<TMessageRow> BuildAccountRows(const TAccountItem& account, bool hideViewed,
                                          const std::string& kbText) {
  std::vector<TMessageRow> rows;
  // The reserve counts every message, listed or not, so it is an upper bound.
  rows.reserve(MessageCount(account) + std::distance(account.JunkList.begin(), account.JunkList.end()));
  const std::vector<TItemKey> junkKeys = JunkKeysOf(account.JunkList);
  int number = 0;
  for (const TJunkEntry& e : account.JunkList) {
    // Junk rows are numbered from 0 in list order, and the same number indexes junkKeys, so
    // JunkKeysOf must yield one key per entry in the same order.
    rows.push_back(JunkRowOf(e, number, junkKeys[number], kbText));
    ++number;
  }
  if (account.Mail) {
    const TMailItems& mail = *account.Mail;
    for (int i = 0; i < mail.Count(); ++i)
      if (IsListed(mail.Items(i), hideViewed)) rows.push_back(MessageRowOf(mail.Items(i), kbText));
  }
  return rows;
}

namespace {
int CompareInts(long a, long b) { return a == b ? 0 : (a < b ? -1 : 1); }
}  // namespace

int CompareRows(const TMessageRow& a, const TMessageRow& b, int sortColumn, int direction, double now) {
  int r;
  switch (sortColumn) {
    case colFrom: r = CompareIgnoreCase(a.Caption, b.Caption); break;
    case colSubject: r = CompareIgnoreCase(StripReplyPrefix(a.Subject), StripReplyPrefix(b.Subject)); break;
    case colDate: r = CompareDateTexts(a.Date, b.Date, now); break;
    case colSize: r = CompareDigitValues(a.Size, b.Size); break;
    // Numbers are compared by absolute value, so their sign does not affect this order.
    case SortNone: r = CompareInts(std::labs(a.Number), std::labs(b.Number)); break;
    case SortMessageStatus: r = CompareInts(a.Icon, b.Icon); break;
    default: r = CompareIgnoreCase(a.To, b.To); break;
  }
  // A direction of -1 reverses the order.
  return r * direction;
}

std::vector<size_t> SortedOrder(const std::vector<TMessageRow>& rows, int sortColumn, int direction) {
  // Any column number CompareRows does not name compares the To texts.
  if (sortColumn != SortNone && sortColumn != SortMessageStatus &&
      (sortColumn < colFrom || sortColumn > colSize))
    sortColumn = colTo;
  const size_t n = rows.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Each row's key is computed once, so a comparison is a lookup instead of repeated stripping or
  // parsing. stable_sort keeps rows with equal keys in build order in both directions.
  auto sortBy = [&](const auto& keys, auto compare) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return compare(keys[x], keys[y]) * direction < 0; });
  };
  switch (sortColumn) {
    case colFrom:
    case colSubject:
    case colTo: {
      std::vector<std::string> keys(n);
      for (size_t i = 0; i < n; ++i)
        keys[i] = FoldAscii(sortColumn == colFrom      ? rows[i].Caption
                            : sortColumn == colSubject ? StripReplyPrefix(rows[i].Subject)
                                                       : rows[i].To);
      sortBy(keys, [](const std::string& x, const std::string& y) {
        int c = x.compare(y);
        // The lambda returns -1, 0 or 1, the form that sortBy multiplies by direction.
        return c < 0 ? -1 : c > 0;
      });
      break;
    }
    case colDate: {
      // One "now" serves all rows, so every unreadable date gets the same key and those rows keep
      // their build order.
      const double now = NowOleDate();
      std::vector<double> keys(n);
      for (size_t i = 0; i < n; ++i)
        if (!ParseDateText(rows[i].Date, keys[i])) keys[i] = now;
      sortBy(keys, [](double x, double y) { return x == y ? 0 : (x < y ? -1 : 1); });
      break;
    }
    case colSize: {
      std::vector<std::string> keys(n);
      for (size_t i = 0; i < n; ++i) keys[i] = DigitKey(rows[i].Size);
      sortBy(keys, CompareDigitKeys);
      break;
    }
    case SortMessageStatus:
    case SortNone: {
      std::vector<long> keys(n);
      for (size_t i = 0; i < n; ++i)
        keys[i] = sortColumn == SortMessageStatus ? rows[i].Icon : std::labs(rows[i].Number);
      // Icon numbers compare as numbers, so the status order follows the icon constants' values.
      sortBy(keys, CompareInts);
      break;
    }
  }
  return order;
}

void SortRows(std::vector<TMessageRow>& rows, int sortColumn, int direction) {
  const std::vector<size_t> order = SortedOrder(rows, sortColumn, direction);
  std::vector<TMessageRow> sorted;
  sorted.reserve(rows.size());
  // Each row is moved exactly once into sorted, then rows is replaced as a whole.
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

TTabState AccountTabState(const TAccountItem& account, int mode, bool hideViewed) {
  TTabState state;
  state.Caption = account.Name;
  // Mode 1 takes precedence over error and disabled and shows the bare name without counts.
  if (mode == 1) {
    state.Icon = popChecking;
    return state;
  }
  if (account.Error) {
    state.Icon = popError;
    return state;
  }
  if (!account.Enabled) {
    state.Icon = popDisabled;
    return state;
  }
  const int total = MessageCount(account);
  const int unviewed = CountUnviewed(account);
  const int n = hideViewed ? unviewed : total;
  // With HideViewed, an account whose messages are all viewed still has mail
  // waiting: it shows the "messages present, none unviewed" picture.
  if (n == 0 && !(hideViewed && total > 0))
    state.Icon = popNoMail;
  else
    state.Icon = unviewed <= 0 ? popMail : popUnviewed;
  // Example with hideViewed, 5 messages and 2 unviewed: popUnviewed and "Name - 2/5". With all 5
  // viewed: popMail and "Name - 0/5". An empty account gets no count.
  if ((n > 0 || hideViewed) && total >= 1) {
    state.Caption += " - " + std::to_string(n);
    if (hideViewed) state.Caption += "/" + std::to_string(total);
  }
  return state;
}

std::string MessageCountText(const TAccountItem& account, bool hideViewed, const TTranslateFn& tr) {
  const int n = hideViewed ? CountUnviewed(account) : MessageCount(account);
  const int k = CountIgnored(account, hideViewed);
  if (k <= 0) return std::to_string(n) + " " + tr(n == 1 ? "message." : "messages.");
  // Example: n 3 and k 1 give "3 msgs. (1 ignored)" before translation.
  return std::to_string(n) + " " + tr(n == 1 ? "msg." : "msgs.") + " (" + std::to_string(k) + " " +
         tr("ignored") + ")";
}

std::string TotalSizeText(const TAccountItem& account, const TTranslateFn& tr) {
  // TotalSize is shown as it is stored, followed by the translated unit.
  return std::to_string(account.TotalSize) + " " + tr("KB");
}
