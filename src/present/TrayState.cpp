/*
 * Turns account counts and tray options into the frames, cycle interval and hint that the tray
 * draws. ComputeTrayCounts supplies the totals and the first account with mail. A local pass then
 * counts the accounts with mail and finds the last one; these choose the colour of the count frame
 * and the wording of the hint.
 */
#include "present/TrayState.h"

#include <algorithm>

#include "model/MailCounts.h"
#include "state/PopMain.h"

namespace {
const char* const TrayTitle = "Tarnwell v1.0";

TTrayFrame Pop(int icon) { return TTrayFrame{icon, 0, 0}; }
TTrayFrame CountFrame(int count, TColorValue colour) { return TTrayFrame{-1, count, colour}; }
}  // namespace

std::string CheckingHint(const std::string& accountName, const TTranslateFn& tr) {
  // For an account named Work this gives "Tarnwell v1.0", a line break, then "Checking Work ...".
  return std::string(TrayTitle) + "\r\n" + tr("Checking") + " " + accountName + " ...";
}

TTrayOptions TrayOptions(const TPopMain& main) {
  TTrayOptions o;
  o.AutoCheck = main.Run.AutoCheckEnabled;
  o.ResetTray = main.Settings.ResetTray;
  o.RotateIcon = main.Settings.RotateIcon;
  o.AnimatedTray = main.Settings.AnimatedTray;
  o.NoError = main.Settings.NoError;
  return o;
}

TTrayState ComputeTrayState(const TAccountItems& accounts, int numAccounts, const TTrayOptions& o,
                            const std::string& lastCheckTime, const TTranslateFn& tr) {
  TTrayState s;
  if (!o.AutoCheck) {
    s.Frames = {Pop(popDisabled)};
    s.Hint = std::string(TrayTitle) + "\r\nTarnwell " + tr("AutoCheck disabled");
    return s;
  }
  const int n = std::min(numAccounts, accounts.Count());
  auto countOf = [&](const TAccountItem& a) {
    // With ResetTray only unviewed messages count; otherwise every message counts except the
    // ignored ones.
    return o.ResetTray ? CountUnviewed(a) : MessageCount(a) - a.IgnoredCount;
  };
  const TTrayCounts counts = ComputeTrayCounts(accounts, numAccounts, o.AutoCheck, o.ResetTray);
  s.Total = counts.Total;
  s.Unviewed = counts.Unviewed;
  s.New = counts.New;
  s.TrayCount = counts.TrayCount;
  s.FirstMailAccount = counts.FirstMailAccount;
  const int first = counts.FirstMailAccount;
  int k = 0, last = -1;
  std::string lastName;
  for (int i = 0; i < n; ++i) {
    const TAccountItem& a = accounts.Items(i);
    if (countOf(a) >= 1) {
      ++k;
      // last ends as the highest-numbered account with mail other than first. lastName ends as the
      // name of the last counted account, which is the only such account when k is 1.
      if (i + 1 != first) last = i + 1;
      lastName = a.Name;
    }
  }
  // e is read as a 1-based account number, with 0 when no account failed.
  const int e = FirstErrorAccount(accounts, n);
  const bool showError = e > 0 && !o.NoError;
  std::string text;
  if (s.TrayCount < 1) {
    s.Frames = {Pop(showError ? popError : popNoMail)};
    text = tr("No new mail");
  } else {
    if (o.RotateIcon) {
      for (int i = 0; i < n; ++i) {
        const TAccountItem& a = accounts.Items(i);
        if (a.Error && !o.NoError)
          s.Frames.push_back(Pop(popError));
        else if (countOf(a) > 0)
          s.Frames.push_back(CountFrame(countOf(a), AccountColor(a.Color)));
      }
      // Accounts with hidden errors and no count add no frame, so the no-mail icon keeps the frame
      // list from being empty.
      if (s.Frames.empty()) s.Frames.push_back(Pop(popNoMail));
      // A single frame would not animate, so the mail icon is added to alternate with it.
      if (o.AnimatedTray && s.Frames.size() == 1) s.Frames.push_back(Pop(popMail));
    } else {
      TColorValue colour = clBlack;
      // One account with mail gives its own colour. With several accounts and TrueColor, the first
      // and last colours are blended: red 0x0000FF with blue 0xFF0000 gives 0x7F007F. Otherwise
      // the frame stays black.
      if (k == 1)
        colour = AccountColor(accounts.Items(first - 1).Color);
      else if (k > 1 && o.TrueColor)
        colour = BlendColors(AccountColor(accounts.Items(first - 1).Color),
                             AccountColor(accounts.Items(last - 1).Color));
      s.Frames.push_back(showError ? Pop(popError) : CountFrame(s.TrayCount, colour));
      if (o.AnimatedTray) s.Frames.push_back(Pop(popMail));
    }
    if (s.Frames.size() > 1) s.CycleInterval = 1500;
    // Examples: "3 messages in 2 accounts." or "1 message in Work".
    text = std::to_string(s.TrayCount) + " " + tr(s.TrayCount == 1 ? "message" : "messages") + " " +
           tr("in") + " ";
    text += k == 1 ? lastName : std::to_string(k) + " " + tr("accounts.");
  }
  // A failed account's status replaces the count text, even when NoError hides the error icon.
  if (e == 0)
    s.Hint = text + " -- " + tr("Checked:") + " " + lastCheckTime;
  else
    s.Hint = accounts.Items(e - 1).Status;
  return s;
}
