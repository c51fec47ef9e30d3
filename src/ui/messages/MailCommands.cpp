/*
 * Connects the message list page's actions to handlers that read the selected tab's account and
 * the selected rows' keys when triggered, pass them to a core command, and then refresh the page.
 * The object is a child of the page, so it lives exactly as long as the page and FPage stays
 * valid. Commands that do not depend on a selection are connected through lambdas that pass only
 * FMain. After marking or rules, AfterMarks redraws the selected rows' icons before it recomputes
 * the spam commands.
 */
#include "ui/messages/MailCommands.h"

#include <QAction>

#include "commands/AllowBlockCommands.h"
#include "commands/DeleteCommand.h"
#include "commands/MailClient.h"
#include "commands/SpamCommands.h"
#include "commands/ViewedCommands.h"
#include "state/PopMain.h"
#include "ui/messages/MessageListPage.h"

TMailCommands::TMailCommands(TPopMain& main, TMessageListPage* page)
    : QObject(page), FMain(main), FPage(page) {
  // Shortens the connection of an action to a member handler that takes no arguments.
  auto bind = [this](QAction* action, void (TMailCommands::*handler)()) {
    connect(action, &QAction::triggered, this, handler);
  };
  bind(page->actDelete, &TMailCommands::actDeleteExecute);
  bind(page->actReply, &TMailCommands::actReplyExecute);
  bind(page->actHideViewed, &TMailCommands::actHideViewedExecute);
  bind(page->actAddWhiteList, &TMailCommands::actAddWhiteListExecute);
  bind(page->actAddBlackList, &TMailCommands::actAddBlackListExecute);
  bind(page->actMarkSpam, &TMailCommands::actMarkSpamExecute);
  bind(page->actUnmarkSpam, &TMailCommands::actUnmarkSpamExecute);
  bind(page->actDeleteSpam, &TMailCommands::actDeleteSpamExecute);
  bind(page->actRuleFrom, &TMailCommands::actRuleFromExecute);
  bind(page->actRuleToMarkSpam, &TMailCommands::actRuleToMarkSpamExecute);
  // These commands need only the main state, not the selection, so they are wrapped in lambdas.
  connect(page->actMarkViewed, &QAction::triggered, this, [this] { actMarkViewedExecute(FMain); });
  connect(page->actNewMail, &QAction::triggered, this, [this] { actNewMailExecute(FMain); });
  connect(page->actStartProgram, &QAction::triggered, this, [this] { actStartProgramExecute(FMain); });
  connect(page->actToTray, &QAction::triggered, this, [this] { FMain.UI.HideMainWindow(); });
}

void TMailCommands::actDeleteExecute() {
  DeleteCommand(FMain, FPage->SelectedAccount(), FPage->SelectedKeys());
}

void TMailCommands::actReplyExecute() {
  AllowCommand(FMain, FPage->SelectedAccount(), FPage->SelectedKeys());
}

void TMailCommands::actHideViewedExecute() {
  BlockCommand(FMain, FPage->SelectedAccount(), FPage->SelectedKeys());
}

// When the senders were added and the BlackListSpam setting is on, the selected messages are also
// unmarked as spam; a false result from AddSendersToList stops here.
void TMailCommands::actAddWhiteListExecute() {
  if (AddSendersToList(FMain, FPage->SelectedAccount(), FPage->SelectedKeys(), false) &&
      FMain.Settings.BlackListSpam)
    actUnmarkSpamExecute();
}

// The block-list counterpart: a successful add with BlackListSpam on also marks the selection as
// spam.
void TMailCommands::actAddBlackListExecute() {
  if (AddSendersToList(FMain, FPage->SelectedAccount(), FPage->SelectedKeys(), true) &&
      FMain.Settings.BlackListSpam)
    actMarkSpamExecute();
}

void TMailCommands::MarkSelection(bool spam) {
  // Icons and spam commands are refreshed only when MarkRowsSpam reports that it changed
  // something.
  if (MarkRowsSpam(FMain, FPage->SelectedAccount(), FPage->SelectedKeys(), spam)) AfterMarks();
}

void TMailCommands::AfterMarks() {
  // Icons first, since the spam counts that UpdateSpamCommands reads were just changed by the same
  // marking.
  FPage->RefreshSelectedIcons();
  FPage->UpdateSpamCommands();
}

void TMailCommands::actMarkSpamExecute() { MarkSelection(true); }
void TMailCommands::actUnmarkSpamExecute() { MarkSelection(false); }

void TMailCommands::actDeleteSpamExecute() {
  // The account is read before DeleteSpam, which is given the DeleteConfirm setting; the list is
  // rebuilt only when that same account is still the selected tab afterwards.
  const int account = FPage->SelectedAccount();
  DeleteSpam(FMain, account, FMain.Settings.DeleteConfirm);
  if (FPage->SelectedAccount() == account) FPage->ShowAccountMessages(account);
}

void TMailCommands::actRuleFromExecute() {
  // No icon refresh and no SenderRulesAdded signal when AddSenderRules reports that nothing was
  // added.
  if (!AddSenderRules(FMain, FPage->SelectedAccount(), FPage->SelectedKeys(), false)) return;
  AfterMarks();
  emit SenderRulesAdded();
}

void TMailCommands::actRuleToMarkSpamExecute() {
  if (!AddSenderRules(FMain, FPage->SelectedAccount(), FPage->SelectedKeys(), true)) return;
  AfterMarks();
  emit SenderRulesAdded();
}
