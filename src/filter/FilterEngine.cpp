#include "filter/FilterEngine.h"

#include <algorithm>
#include <vector>

#include "state/PopMain.h"
#include "filter/Autoresponder.h"
#include "filter/JunkArchive.h"
#include "store/Lists.h"
#include "filter/RuleLog.h"
#include "filter/RuleMatch.h"
#include "filter/RuleProgram.h"

void QueueForDeletion(TPopMain& main, int msgNum) {
  if (std::find(main.DeleteList.begin(), main.DeleteList.end(), msgNum) == main.DeleteList.end())
    main.DeleteList.push_back(msgNum);
}

namespace {
bool Queued(const TPopMain& main, int msgNum) {
  return std::find(main.DeleteList.begin(), main.DeleteList.end(), msgNum) != main.DeleteList.end();
}

// The actions of one matching rule, in their fixed order.
void CarryOutRule(TPopMain& main, const TRuleItem& rule, int account, int msgNum, TMailItem& item,
                  const std::string& address) {
  auto log = [&](const char* action) {
    if (rule.Log) LogRuleAction(main, account, action, rule.Name);
  };
  if (!rule.Wav.empty()) {
    if (!main.RuleSoundChosen) main.RuleSound = rule.Wav;
    main.RuleSoundChosen = true;
    log("WAV");
  }
  if (rule.Delete && !Queued(main, msgNum) && !item.Protected && !item.Important) {
    QueueForDeletion(main, msgNum);
    log("DELETE");
  }
  if (rule.Ignore) {
    item.Ignored = true;
    log("IGNORE");
  }
  if (!rule.EXE.empty()) {
    RunRuleProgram(main, rule, account, msgNum);
    log("EXE");
  }
  if (rule.Important) {
    item.Important = true;
    item.Spam = false;
    main.ImportantFound = true;
    log("IMPORTANT");
  }
  if (rule.Spam && !address.empty() && !item.Protected && !item.Important) {
    item.Spam = true;
    log("SPAM");
  }
}
}  // namespace

void FilterMessage(TPopMain& main, int account, int msgNum) {
  TAccountItem& acc = main.Account(account);
  TMailItem* found = acc.Mail ? acc.Mail->FindByNumber(msgNum) : nullptr;
  if (!found) return;
  TMailItem& item = *found;
  const TCurrentMessage& msg = main.CurrentMessage;
  const std::string address = msg.Sender.Address;

  // 1. No sender address.
  if (address.empty()) QueueForDeletion(main, msgNum);

  // 2. Allow list.
  item.Allowed = InList(main.AllowList, address);
  if (item.Allowed && !address.empty()) item.Protected = true;

  // 3. Challenge answer: the whole subject is the ID text.
  if (msg.Subject == main.Autorespond.IDText) {
    item.Protected = true;
    AddToList(main.AllowList, address);
    SaveLists(main);
    main.UI.ReloadListsPage();
  }

  // 4. Unknown sender: archive, challenge and delete. Automatic mail (lists, bounces,
  // other responders) is archived and deleted like any other but never answered, so
  // two responders cannot answer each other for ever.
  if (!InList(main.BlockList, address) && !InList(main.AllowList, address) && !item.Protected) {
    const TJunkEntry entry = CreateJunkEntry(main, account, item);
    if (!IsAutomaticMessage(msg)) SendChallenge(main, account, address);
    ArchiveMessage(main, account, msgNum, entry);
    QueueForDeletion(main, msgNum);
  }

  // Which rules apply and match; the message and the rules stay the same from here on.
  std::vector<const TRuleItem*> matching;
  TRuleMatcher matcher(msg);
  for (int i = 0; i < main.Rules.Count(); ++i) {
    const TRuleItem& rule = main.Rules.Items(i);
    if (RuleApplies(rule, account, item) && matcher.Matches(rule)) matching.push_back(&rule);
  }

  // 5. Protection pass: protection is complete before anything is deleted.
  for (const TRuleItem* rule : matching) {
    if (!rule->Protect) continue;
    item.Protected = true;
    if (rule->Log) LogRuleAction(main, account, "PROTECT", rule->Name);
  }

  // 6. Block list.
  if (InList(main.BlockList, address) && !address.empty() && !item.Protected && !item.Important) {
    if (main.Settings.BlackListSpam) {
      item.Spam = true;
      item.Ignored = true;
      LogRuleAction(main, account, "SPAM", "BlackList");
    } else {
      QueueForDeletion(main, msgNum);
      LogRuleAction(main, account, "DELETE", "BlackList");
    }
  }

  // 7. Action pass: every matching rule, in rule order.
  for (const TRuleItem* rule : matching) CarryOutRule(main, *rule, account, msgNum, item, address);
}
