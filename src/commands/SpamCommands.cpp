/*
 * Implements the spam commands of the message list on top of each account's Mail collection.
 * SpamNumbers picks the server numbers that DeleteSpam passes to DeleteMessages. MarkRowsSpam,
 * SelectedSenderAddresses and AddSenderRules turn the selected row keys into messages through
 * MessageOf. Account numbers are 1-based positions in main.Accounts. Dialogs and server work run
 * events that can change that list, so DeleteSpam and AddSenderRules keep the account's Id and
 * look its number up again with NumberOf, giving up when it returns 0.
 */
#include "commands/SpamCommands.h"

#include <algorithm>

#include "check/AccountCheck.h"
#include "check/DeleteMessages.h"
#include "commands/DeleteCommand.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/Lists.h"
#include "store/RuleStore.h"

// Returns an empty list for an account number outside 1..Count or an account without a Mail
// collection. MsgNum is taken as it stands, so the numbers belong to the current connection.
std::vector<int> SpamNumbers(const TPopMain& main, int account) {
  std::vector<int> numbers;
  if (account < 1 || account > main.Accounts.Count()) return numbers;
  const TAccountItem& a = main.Accounts.Items(account - 1);
  if (!a.Mail) return numbers;
  for (int i = 0; i < a.Mail->Count(); ++i) {
    const TMailItem& m = a.Mail->Items(i);
    // A message marked as spam is still kept when it is important or its sender is on the allow
    // list.
    if (m.Spam && !m.Important && !InList(main.Lists.Allow, m.FromAddress)) numbers.push_back(m.MsgNum);
  }
  return numbers;
}

bool DeleteSpam(TPopMain& main, int account, bool ask) {
  // An invalid account, a busy state or having no spam all count as success. Only a failed
  // deletion returns false.
  if (account < 1 || account > main.Accounts.Count()) return true;
  if (RefuseWhileBusy(main)) return true;
  const std::vector<int> numbers = SpamNumbers(main, account);
  if (numbers.empty()) return true;
  // The question and the server run events; the account is found again by its id.
  const int id = main.Account(account).Id;
  if (ask) {
    const std::string text = Translate("Delete Spam from Server?") + " \r\n\r\n" +
                             Translate("Number of messages marked as Spam:") + " " +
                             std::to_string(numbers.size()) + "\r\n" +
                             Translate("This will delete all these messages.");
    if (main.UI.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return true;
    // Zero means the account was removed while the dialog was open.
    if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  }
  main.UI.ShowDeletingTab(account);
  try {
    DeleteMessages(main, account, numbers);
  } catch (const std::exception&) {
    // The deletion's error ends the command without a message.
    if ((account = main.Accounts.NumberOf(id)) != 0) main.UI.UpdateAccountTab(account, false);
    return false;
  }
  // After deleting, the account is re-checked quietly so the list shows what is left. A negative
  // check result clears the message list instead of refreshing the tab.
  if ((account = main.Accounts.NumberOf(id)) == 0) return true;
  if (CheckAccount(main, account, false) < 0)
    main.UI.ClearMessageList();
  else if ((account = main.Accounts.NumberOf(id)) != 0)
    main.UI.UpdateAccountTab(account, false);
  return true;
}

TMailItem* MessageOf(TPopMain& main, int account, const TItemKey& key) {
  if (key.Junk || account < 1 || account > main.Accounts.Count() || !main.Account(account).Mail)
    return nullptr;
  return FindMessage(*main.Account(account).Mail, key);
}

bool MarkRowsSpam(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool spam) {
  // A junk first key means the rows are junk entries, so nothing is marked. Keys whose message is
  // gone are skipped.
  if (keys.empty() || keys.front().Junk) return false;
  bool changed = false;
  for (const TItemKey& key : keys)
    if (TMailItem* m = MessageOf(main, account, key)) {
      m->Spam = spam;
      changed = true;
    }
  return changed;
}

std::vector<std::string> SelectedSenderAddresses(TPopMain& main, int account,
                                                 const std::vector<TItemKey>& keys) {
  std::vector<std::string> senders;
  for (const TItemKey& key : keys)
    if (const TMailItem* m = MessageOf(main, account, key)) senders.push_back(m->FromAddress);
  // stable_sort keeps addresses that differ only in case in selection order, so unique keeps the
  // first selected spelling. For example, "B@x", "a@y", "b@x" becomes "a@y", "B@x".
  std::stable_sort(senders.begin(), senders.end(),
                   [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) < 0; });
  senders.erase(
      std::unique(senders.begin(), senders.end(),
                  [](const std::string& a, const std::string& b) { return CompareIgnoreCase(a, b) == 0; }),
      senders.end());
  return senders;
}

bool AddSenderRules(TPopMain& main, int account, const std::vector<TItemKey>& keys, bool markSpam) {
  if (keys.empty()) {
    main.UI.ShowMessageDlg(Translate("No message selected."), TMsgDlgType::Error, mbOK);
    return false;
  }
  // Junk rows are refused without a message, unlike an empty selection.
  if (keys.front().Junk) return false;
  const std::vector<std::string> senders = SelectedSenderAddresses(main, account, keys);
  if (senders.empty()) return false;
  std::string text = Translate(markSpam ? "This will create a rule to spam mark all future e-mails from"
                                        : "This will create a rule to delete all future e-mails from") +
                     "\r\n";
  for (const std::string& s : senders) text += s + "\r\n";
  text += "\r\n" + Translate("Are you sure?");
  // The question runs events: the account is found again by its id.
  const int id = account >= 1 && account <= main.Accounts.Count() ? main.Account(account).Id : 0;
  if (main.UI.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
  // When the account is gone this gives 0, so MessageOf marks nothing below, but the rules are
  // still added.
  account = main.Accounts.NumberOf(id);
  for (const std::string& address : senders) {
    TRuleItem& rule = main.Rules.Add();
    // Each rule is named after the rule count once it has been added, so the third rule becomes
    // "SpamRule 3" or "DelRule 3".
    rule.Name = std::string(markSpam ? "SpamRule " : "DelRule ") + std::to_string(main.Rules.Count());
    rule.Enabled = true;
    rule.NewOnly = false;
    rule.Account = 0;
    rule.Area = RuleArea::FromAddress;
    rule.Compare = RuleCompare::Equals;
    rule.Text = address;
    rule.Log = true;
    rule.Delete = !markSpam;
    rule.Ignore = markSpam;
    rule.Spam = markSpam;
    // The change is flagged and the rules are saved once for every rule added.
    main.Changed(TStateChange::RulesSaved);
    SaveRules(main);
    for (const TItemKey& key : keys)
      if (TMailItem* m = MessageOf(main, account, key)) m->Spam = true;
  }
  return true;
}
