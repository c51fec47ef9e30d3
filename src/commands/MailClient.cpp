/*
 * Starts the mail client, opens new messages and announces new mail. MailClientCommand prefers an
 * account's own MailProgram over the global Program option, and RunMailClient splits that command
 * and starts it. NewMailSound and NotifyNewMail use the same test: an account holding more
 * messages than IgnoredCount, while sounds are not suspended.
 */
#include "commands/MailClient.h"

#include "base/TextUtils.h"
#include "commands/ViewedCommands.h"
#include "model/Language.h"
#include "model/MailCounts.h"
#include "platform/Desktop.h"
#include "platform/MailtoLink.h"
#include "state/PopMain.h"

std::string MailClientCommand(const TPopMain& main, int account) {
  if (account > 0 && account <= main.Accounts.Count()) {
    // Items counts from 0, while account numbers count from 1.
    const std::string& own = main.Accounts.Items(account - 1).MailProgram;
    if (!own.empty()) return own;
  }
  return main.Settings.Program;
}

bool RunMailClient(TPopMain& main, int account) {
  const std::string command = MailClientCommand(main, account);
  if (command.empty()) {
    main.UI.ShowMessageDlg(Translate("No E-Mail Client specified"), TMsgDlgType::Error, mbOK);
    return false;
  }
  const TCommandLine line = SplitCommandLine(command);
  // Only TRunResult::Started counts as success; other results are not reported here.
  return RunProgram(line.Program, line.Parameters) == TRunResult::Started;
}

void StartNewMessage(TPopMain& main, const std::string& to, const std::string& subject,
                     const std::string& body) {
  if (main.Settings.UseMAPI) {
    ComposeMail(to, subject, body);
    return;
  }
  // The mailto link itself is run as the program, with no parameters.
  RunProgram(BuildMailtoLink(to, subject, body), "");
}

void actStartProgramExecute(TPopMain& main) {
  TUserInterface& ui = main.UI;
  // When the window is hidden or shows another page, the first account with mail is used;
  // otherwise it is the selected tab's account.
  const int account = !ui.MainWindowVisible() || !ui.MessagesPageActive() ? main.TrayCounts().FirstMailAccount
                                                                          : ui.SelectedAccountTab() + 1;
  const bool started = RunMailClient(main, account);
  ui.CloseMailInfo();
  if (started) ui.HideMainWindow();
  for (int n = 1; n <= main.Accounts.Count() && n <= main.Accounts.Count(); ++n)
    MarkAccountViewed(main.Account(n));
  ui.UpdateTrayIcon();
  if (!main.Settings.ResetTray) ui.ResetTrayIcon();
}

void actNewMailExecute(TPopMain& main) {
  StartNewMessage(main, "", "", "");
  main.UI.HideMainWindow();
}

std::string NewMailSound(const TPopMain& main, int account) {
  if (account < 1 || account > main.Accounts.Count() || main.Run.SoundSuspended) return {};
  const TAccountItem& a = main.Accounts.Items(account - 1);
  if (MessageCount(a) <= a.IgnoredCount) return {};
  // Precedence: the active run's rule sound first, then the account's Sound, then Settings.Sound.
  // The result is empty only when all three are empty.
  if (main.Run.ActiveRun && !main.Run.ActiveRun->RuleSound.empty()) return main.Run.ActiveRun->RuleSound;
  if (!a.Sound.empty()) return a.Sound;
  return main.Settings.Sound;
}

void NotifyNewMail(TPopMain& main, int account) {
  if (account >= 1 && account <= main.Accounts.Count()) {
    const TAccountItem& a = main.Account(account);
    if (MessageCount(a) > a.IgnoredCount && !main.Run.SoundSuspended) {
      const std::string sound = NewMailSound(main, account);
      if (!sound.empty()) main.UI.PlaySoundFile(sound);
      if (main.Settings.ShowForm) main.UI.ShowMessagesPage();
    }
  }
  // RuleSoundChosen is set even when the account is out of range or no sound was played.
  if (main.Run.ActiveRun) main.Run.ActiveRun->RuleSoundChosen = true;
}
