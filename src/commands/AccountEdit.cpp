#include "commands/AccountEdit.h"

#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "check/CheckScheduler.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountFiles.h"
#include "store/AccountStore.h"
#include "store/DataLock.h"
#include "store/PasswordStore.h"
#include "store/RuleStore.h"

int32_t PortFromText(const std::string& text) {
  int32_t port;
  return TIniFile::ParseInteger(text, port) ? port : -1;
}

namespace {
// A port field's text for comparing: the number, or def when it is not a number.
int32_t ComparedPort(const std::string& text, int32_t def) {
  int32_t port;
  return TIniFile::ParseInteger(text, port) ? port : def;
}

std::string PortText(int32_t port) { return port < 0 ? std::string() : std::to_string(port); }

// A stored limit below zero means the default.
int32_t ChallengeLimitOf(const TAccountItem& a) {
  return a.ChallengeLimit < 0 ? TAccountItem{}.ChallengeLimit : a.ChallengeLimit;
}
}  // namespace

TAccountPageValues AccountPageValues(const TAccountItem& a) {
  TAccountPageValues v;
  v.Name = a.Name;
  v.Server = a.Server;
  v.SMTPServer = a.SMTPServer;
  v.PortText = PortText(a.Port);
  v.SMTPPortText = PortText(a.SMTPPort);
  v.Protocol = a.Protocol;
  v.Login = a.Login;
  v.Password = a.Password;
  v.Color = AccountTextToColor(a.Color, 0x808080);
  v.Enabled = a.Enabled;
  v.MailProgram = a.MailProgram;
  v.Sound = a.Sound;
  v.Interval = a.Interval;
  v.TLS = a.TLS.empty() ? "auto" : a.TLS;
  v.SMTPSecurity = a.SMTPSecurity.empty() ? "none" : a.SMTPSecurity;
  v.SMTPAuth = a.SMTPAuth;
  v.Folder = a.Folder.empty() ? "INBOX" : a.Folder;
  v.JunkAction = a.JunkAction.empty() ? "delete" : a.JunkAction;
  v.Push = a.Push;
  v.ChallengeLimit = ChallengeLimitOf(a);
  v.AuthServId = a.AuthServId;
  return v;
}

TAccountPageValues NewAccountValues() {
  TAccountPageValues v;
  v.Name = Translate("NoName");
  return v;
}

void StoreAccountValues(const TAccountPageValues& v, TAccountItem& a) {
  a.Name = v.Name;
  // A port in the server field ("host:995", "[::1]:995") wins over the port field, as
  // when the settings file is read; brackets around an IPv6 address are dropped.
  const TServerField server = SplitServerField(v.Server);
  a.Server = server.Host;
  a.SMTPServer = v.SMTPServer;
  a.Port = server.PortValid ? server.Port : PortFromText(v.PortText);
  a.SMTPPort = PortFromText(v.SMTPPortText);
  a.Protocol = v.Protocol;
  a.Login = v.Login;
  a.Password = v.Password;
  a.MailProgram = v.MailProgram;
  a.Sound = v.Sound;
  a.Color = ColorToAccountText(v.Color);
  a.Enabled = v.Enabled;
  a.Interval = v.Interval;
  a.TLS = v.TLS;
  a.SMTPSecurity = v.SMTPSecurity;
  a.SMTPAuth = v.SMTPAuth;
  a.Folder = v.Folder;
  a.JunkAction = v.JunkAction;
  a.Push = v.Push;
  a.ChallengeLimit = v.ChallengeLimit;
  a.AuthServId = v.AuthServId;
}

void ApplyAccountPage(TPopMain& main, int n, const TAccountPageValues& v) {
  if (n < 1 || n > main.Accounts.Count()) return;
  TAccountItem& a = main.Account(n);
  // The junk entries are kept under the account's name: they follow a rename. A file
  // that another account also uses (same name), or that a rename would overwrite, is
  // left where it is: another account's junk entries must not be lost.
  const std::string oldFile = CleanFileName(a.Name), newFile = CleanFileName(v.Name);
  bool shared = false;
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    if (k != n && CleanFileName(main.Account(k).Name) == oldFile) shared = true;
  const bool taken = newFile != oldFile && FileExists(JunkFileName(main.Paths, v.Name));
  if (!shared && !taken) RenameJunkFile(main, a.Name, v.Name);
  StoreAccountValues(v, a);
  a.Error = false;
  a.UIDLSupported = true;
  if (!a.ViewedIds) a.ViewedIds = std::make_shared<TViewedIds>();
  if (!a.Mail) a.Mail = std::make_shared<TMailItems>();
  BindProtocol(main, n);
  SetupAccountTimers(main);
}

bool AccountPageDiffers(const TPopMain& main, int index, const TAccountPageValues& v) {
  if (index < 0 || index >= main.Accounts.Count()) return false;
  const TAccountItem& a = main.Accounts.Items(index);
  const TServerField server = SplitServerField(v.Server);
  return v.Name != a.Name || server.Host != a.Server || v.SMTPServer != a.SMTPServer ||
         (server.PortValid ? server.Port : ComparedPort(v.PortText, 110)) != a.Port ||
         ComparedPort(v.SMTPPortText, 25) != a.SMTPPort || v.Protocol != a.Protocol || v.Login != a.Login ||
         v.Password != a.Password || ColorToAccountText(v.Color) != a.Color || v.Enabled != a.Enabled ||
         v.Sound != a.Sound || v.MailProgram != a.MailProgram || v.Interval != a.Interval ||
         v.TLS != (a.TLS.empty() ? "auto" : a.TLS) ||
         v.SMTPSecurity != (a.SMTPSecurity.empty() ? "none" : a.SMTPSecurity) || v.SMTPAuth != a.SMTPAuth ||
         v.Folder != (a.Folder.empty() ? "INBOX" : a.Folder) ||
         v.JunkAction != (a.JunkAction.empty() ? "delete" : a.JunkAction) || v.Push != a.Push ||
         v.ChallengeLimit != ChallengeLimitOf(a) || v.AuthServId != a.AuthServId;
}

int AddPendingAccount(TPopMain& main) {
  TAccountItem& a = main.Accounts.Add();
  StoreAccountValues(NewAccountValues(), a);
  BindProtocol(main, main.Accounts.Count());
  return main.Accounts.Count();
}

void RemovePendingAccount(TPopMain& main) {
  if (main.Accounts.Count() == 0) return;
  main.Accounts.Delete(main.Accounts.Count() - 1);
}

bool DeleteAccount(TPopMain& main, int n) {
  if (n < 1 || n > main.Accounts.Count()) return false;
  if (main.Accounts.Count() == 1) {
    main.UI.ShowMessageDlg(Translate("Cannot delete last Account"), TMsgDlgType::Error, mbOK);
    return false;
  }
  // A check, deletion or preview waiting on the network refers to accounts by number.
  if (main.Run.Busy.Any()) {
    main.UI.ShowMessageDlg(Translate("Please wait until the current check or deletion has finished."),
                           TMsgDlgType::Warning, mbOK);
    return false;
  }
  const std::string question = Translate("Delete Account:") + " " + main.Account(n).Name + " ?";
  if (main.UI.ShowMessageDlg(question, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
  if (n > main.Accounts.Count() || main.Run.Busy.Any()) return false;  // changed while the question was open
  // The files of the accounts after n move down a number: no check of another program
  // on this folder may write them meanwhile.
  TDataLock checkLock(main.Paths.ProgramFolder, "check", false);
  if (!checkLock.Held()) {
    main.UI.ShowMessageDlg(Translate("Another Tarnwell is checking mail in this data folder.") + "\r\n" +
                               Translate("Please try again when it has finished."),
                           TMsgDlgType::Warning, mbOK);
    return false;
  }
  const std::string name = main.Account(n).Name;
  std::vector<std::string> archives;
  for (const TJunkEntry& e : main.Account(n).JunkList) archives.push_back(e.FileName);
  bool shared = false;
  for (int k = 1; k <= main.Accounts.Count(); ++k)
    if (k != n && CleanFileName(main.Account(k).Name) == CleanFileName(name)) shared = true;
  // The archived junk e-mails are the user's: they go only when the user says so.
  if (!shared && !archives.empty()) {
    const std::string text = Translate("Also delete the archived junk e-mails of this account?") +
                             "\r\n\r\n" + Translate("Number of archived e-mails:") + " " +
                             std::to_string(archives.size()) + "\r\n" +
                             Translate("No keeps them in the junk folder.");
    if (main.UI.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) archives.clear();
  }
  const int count = main.Accounts.Count();
  TAccountItem gone;
  main.Account(n).AssignTo(gone);
  main.Accounts.Delete(n - 1);
  for (int k = 1; k <= main.Accounts.Count(); ++k) SaveAccount(main, k);
  std::string error;
  bool filesOk = EraseAccountSection(main, count, &error);
  filesOk = RenumberAccountFiles(main, n, count, &error) && filesOk;
  filesOk = RemoveAccountNameFiles(main, name, archives, &error) && filesOk;
  // Its secrets go once the settings file no longer names it; a keyring that fails
  // leaves them there but keeps nothing else from going (said in the same message).
  std::string secretError;
  if (!RemoveAccountSecrets(main, gone, secretError)) {
    error += (error.empty() ? "" : "\r\n") + secretError;
    filesOk = false;
  }
  if (!filesOk) main.UI.ShowMessageDlg(error, TMsgDlgType::Warning, mbOK);
  main.Changed(TStateChange::Accounts);
  for (int k = 0; k < main.Rules.Count(); ++k) {
    TRuleItem& rule = main.Rules.Items(k);
    if (rule.Account == n)
      rule.Account = -1;  // matches no account any more
    else if (rule.Account > n)
      rule.Account -= 1;  // its account moved down
  }
  if (!SaveRules(main)) main.Changed(TStateChange::RulesUnsaved);
  SetupAccountTimers(main);
  return true;
}
