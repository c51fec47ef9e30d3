#include "filter/FilterEngine.h"

#include <unordered_set>

#include "filter/ArchiveLater.h"
#include "filter/Autoresponder.h"
#include "filter/JunkArchive.h"
#include "filter/RuleLog.h"
#include "filter/RuleProgram.h"
#include "mail/UidListing.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/Lists.h"

namespace {
// run.Queued made to hold the numbers of run.DeleteList again, should the list have
// been changed (cleared for a new check) without it.
std::unordered_set<int>& QueuedSet(TCheckRun& run) {
  if (run.Queued.size() != run.DeleteList.size())
    run.Queued = std::unordered_set<int>(run.DeleteList.begin(), run.DeleteList.end());
  return run.Queued;
}
}  // namespace

void QueueForDeletion(TCheckRun& run, int msgNum) {
  if (QueuedSet(run).insert(msgNum).second) run.DeleteList.push_back(msgNum);
}

void CarryOutFilterDecision(TPopMain& main, TCheckRun& run, int account, int msgNum,
                            const TCurrentMessage& msg, const TFilterDecision& d) {
  TAccountItem& acc = main.Account(account);
  TMailItem* found = acc.Mail ? acc.Mail->FindByNumber(msgNum) : nullptr;
  if (!found) return;
  // The flags are settled first: sending and archiving run window events, after
  // which the item is not touched again.
  TMailItem& item = *found;
  item.Allowed = d.Allowed;
  item.Protected = d.Protected;
  item.Important = d.Important;
  item.Spam = d.Spam;
  item.Ignored = d.Ignored;

  const std::string& address = msg.Sender.Address;
  const int accountId = acc.Id;
  for (const TFilterStep& step : d.Steps) {
    switch (step.Kind) {
      case TFilterStep::TKind::Queue: QueueForDeletion(run, msgNum); break;
      case TFilterStep::TKind::AcceptAnswer:
        AddToList(main.Lists.Allow, address);
        SaveLists(main);
        break;
      case TFilterStep::TKind::Archive: {
        // From here on the message waits for its copy: whatever fails below, the
        // deletion gate keeps it on the server until the copy is complete and listed.
        TArchiveCopy& copy = run.Copies[msgNum];
        copy = TArchiveCopy{};
        copy.ListedSize = run.ListedSize;
        copy.Base = JunkBaseOf(msg);
        copy.FileName = CreateJunkEntry(main, account, msg, item).FileName;
        // The server's id names the message in the check journal.
        copy.Uid = run.CurrentUid;
        if (copy.Uid.empty() && acc.UIDLSupported && acc.ProtocolObj) {
          bool refused = false;
          copy.Uid = ProtocolUid(*acc.ProtocolObj, msgNum, refused);
          if (refused) acc.UIDLSupported = false;
        }
        if (d.Challenge) QueueChallenge(main, run, account, address, msg);
        const int now = main.Accounts.NumberOf(accountId);
        if (now == 0) break;
        // While the check streams, the copy arrives later and is stored then.
        if (ArchiveMessageLater(main, run, accountId, msgNum)) break;
        if (!ArchiveMessage(main, now, msgNum, copy).empty())
          RecordArchiveFailure(main, run, accountId, msgNum);
        break;
      }
      case TFilterStep::TKind::Log: LogRuleAction(main, account, msg, step.Text, step.RuleName); break;
      case TFilterStep::TKind::Program: RunRuleProgram(main, step.Text, account, msgNum); break;
      case TFilterStep::TKind::Sound:
        if (!step.Text.empty()) run.RuleSound = step.Text;
        run.RuleSoundChosen = true;
        break;
      case TFilterStep::TKind::Important: run.ImportantFound = true; break;
    }
  }
}

void FilterMessage(TPopMain& main, TCheckRun& run, int account, int msgNum) {
  TAccountItem& acc = main.Account(account);
  const TMailItem* item = acc.Mail ? acc.Mail->FindByNumber(msgNum) : nullptr;
  if (!item) return;
  const TCurrentMessage& msg = run.CurrentMessage;
  const bool queued = QueuedSet(run).count(msgNum) != 0;
  const TFilterDecision decision =
      DecideFilter({msg, *item, account, main.Rules, main.Lists.Allow, main.Lists.Block,
                    main.Settings.BlackListSpam, main.Autorespond.IDText, run.RuleSoundChosen, queued});
  CarryOutFilterDecision(main, run, account, msgNum, msg, decision);
}
