#include "filter/FilterEngine.h"

#include <algorithm>

#include "filter/ArchiveLater.h"
#include "filter/Autoresponder.h"
#include "filter/JunkArchive.h"
#include "filter/RuleLog.h"
#include "filter/RuleProgram.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "store/Lists.h"

void QueueForDeletion(TCheckRun& run, int msgNum) {
  if (std::find(run.DeleteList.begin(), run.DeleteList.end(), msgNum) == run.DeleteList.end())
    run.DeleteList.push_back(msgNum);
}

void CarryOutFilterDecision(TPopMain& main, TCheckRun& run, int account, int msgNum, const TCurrentMessage& msg,
                            const TFilterDecision& d) {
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
  bool archiveFailed = false;  // the deletion that follows the archive step is dropped
  for (const TFilterStep& step : d.Steps) {
    switch (step.Kind) {
      case TFilterStep::TKind::Queue:
        if (archiveFailed) {
          archiveFailed = false;
          break;
        }
        QueueForDeletion(run, msgNum);
        break;
      case TFilterStep::TKind::AcceptAnswer:
        AddToList(main.AllowList, address);
        SaveLists(main);
        main.UI.ReloadListsPage();
        break;
      case TFilterStep::TKind::Archive: {
        const TJunkEntry entry = CreateJunkEntry(main, account, msg, item);
        if (d.Challenge) SendChallenge(main, account, address);
        // While the check streams, the copy arrives later and is checked then.
        if (ArchiveMessageLater(main, run, account, msgNum, entry)) {
          run.Archived.push_back(msgNum);
          break;
        }
        // A message is deleted for an unknown sender only once its archive copy is
        // complete and written; otherwise it stays on the server without a junk entry.
        std::string why;
        try {
          why = ArchiveMessage(main, account, msgNum, entry);
        } catch (...) {
          RemoveJunkEntry(main, account, entry.FileName);
          throw;
        }
        if (why.empty()) {
          run.Archived.push_back(msgNum);
        } else {
          RemoveJunkEntry(main, account, entry.FileName);
          archiveFailed = true;
          run.Problem = "Message " + std::to_string(msgNum) + " could not be archived (" + why +
                        "); it stays on the server.";
        }
        break;
      }
      case TFilterStep::TKind::Log:
        LogRuleAction(main, account, msg, step.Text, step.RuleName);
        break;
      case TFilterStep::TKind::Program:
        RunRuleProgram(main, step.Text, account, msgNum);
        break;
      case TFilterStep::TKind::Sound:
        if (!step.Text.empty()) run.RuleSound = step.Text;
        run.RuleSoundChosen = true;
        break;
      case TFilterStep::TKind::Important:
        run.ImportantFound = true;
        break;
    }
  }
}

void FilterMessage(TPopMain& main, TCheckRun& run, int account, int msgNum) {
  TAccountItem& acc = main.Account(account);
  const TMailItem* item = acc.Mail ? acc.Mail->FindByNumber(msgNum) : nullptr;
  if (!item) return;
  const TCurrentMessage& msg = run.CurrentMessage;
  const bool queued = std::find(run.DeleteList.begin(), run.DeleteList.end(), msgNum) != run.DeleteList.end();
  const TFilterDecision decision = DecideFilter({msg, *item, account, main.Rules, main.AllowList, main.BlockList,
                                                 main.Settings.BlackListSpam, main.Autorespond.IDText,
                                                 run.RuleSoundChosen, queued});
  CarryOutFilterDecision(main, run, account, msgNum, msg, decision);
}
