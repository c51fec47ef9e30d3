#include "model/MailCounts.h"

#include <algorithm>

namespace {
template <class Pred>
int CountIf(const TAccountItem& account, Pred pred) {
  if (!account.Mail) return 0;
  int n = 0;
  const TMailItems& mail = *account.Mail;
  for (int i = 0; i < mail.Count(); ++i)
    if (pred(mail.Items(i))) ++n;
  return n;
}
}  // namespace

int MessageCount(const TAccountItem& account) { return account.Mail ? account.Mail->Count() : 0; }

int CountUnviewed(const TAccountItem& account) {
  return CountIf(account, [](const TMailItem& m) { return !m.Viewed && !m.Ignored; });
}

int CountNew(const TAccountItem& account) {
  return CountIf(account, [](const TMailItem& m) { return m.New && !m.Ignored; });
}

int CountSpam(const TAccountItem& account) {
  return CountIf(account, [](const TMailItem& m) { return m.Spam; });
}

int CountIgnored(const TAccountItem& account, bool hideViewed) {
  return CountIf(account,
                 [hideViewed](const TMailItem& m) { return m.Ignored && !(hideViewed && m.Viewed); });
}

int CountAllNew(const TAccountItems& accounts) {
  int n = 0;
  for (int i = 0; i < accounts.Count(); ++i) n += CountNew(accounts.Items(i));
  return n;
}

int FirstErrorAccount(const TAccountItems& accounts) {
  for (int i = 0; i < accounts.Count(); ++i)
    if (accounts.Items(i).Error) return i + 1;
  return 0;
}

bool MarkAccountViewed(TAccountItem& account) {
  if (MessageCount(account) == 0) return false;
  if (!account.ViewedIds) account.ViewedIds = std::make_shared<TViewedIds>();
  TViewedIds& ids = *account.ViewedIds;
  ids.clear();
  TMailItems& mail = *account.Mail;
  ids.reserve(mail.Count());
  for (int i = 0; i < mail.Count(); ++i) {
    TMailItem& m = mail.Items(i);
    m.Viewed = true;
    ids.push_back(m.MsgKey);
  }
  return true;
}

TTrayCounts ComputeTrayCounts(const TAccountItems& accounts, bool autoCheck, bool resetTray) {
  TTrayCounts c;
  if (!autoCheck) return c;
  const int n = accounts.Count();
  for (int i = 0; i < n; ++i) {
    const TAccountItem& a = accounts.Items(i);
    const int all = MessageCount(a) - a.IgnoredCount, unviewed = CountUnviewed(a);
    c.Total += all;
    c.Unviewed += unviewed;
    c.New += CountNew(a);
    if (c.FirstMailAccount < 0 && (resetTray ? unviewed : all) >= 1) c.FirstMailAccount = i + 1;
  }
  c.TrayCount = resetTray ? c.Unviewed : c.Total;
  return c;
}
