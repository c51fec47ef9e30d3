// The main window's rules page (page 3), its command "Rules ...", and the customisable
// bars of the message list page.
#include <QAction>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "commands/HelpCommand.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MailCustomizer.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/rules/RulesEditor.h"
#include "ui/rules/RulesPage.h"
#include "ui/window/frmPopMain.h"

// Needs FMailPage and FMailCommands to exist already, because it connects to their signals. Also
// needs btnLists to be placed in leftColumn already. The page, the "Rules ..." action and its
// button are all built here.
void TfrmPopMain::CreateRulesPage(QVBoxLayout* leftColumn) {
  FRulesPage = new TRulesPage(FMain);
  SetPage(pgRules, FRulesPage);
  actRules = new QAction("Rules ...", this);
  actRules->setObjectName("actRules");
  actRules->setIconText(actRules->text());  // the button keeps the "..."
  // The page is switched before the window is shown, so the window appears already on the rules
  // page.
  connect(actRules, &QAction::triggered, this, [this] {
    ShowPage(pgRules);
    ShowMainWindow();
  });
  // Under the four page buttons; the rules page itself has no pressed button.
  btnRules = new QToolButton(centralWidget());
  btnRules->setObjectName("btnRules");
  btnRules->setDefaultAction(actRules);
  btnRules->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnRules->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btnRules->setAutoRaise(true);
  // The button goes right after btnLists. If btnLists were not in this layout, indexOf would give
  // -1 and the button would go in at index 0, at the top of the column.
  leftColumn->insertWidget(leftColumn->indexOf(btnLists) + 1, btnRules);

  TRulesEditor* editor = FRulesPage->Editor();
  connect(editor, &TRulesEditor::HelpRequested, this, [this] { HelpCommand(FMain, "::/rules.htm"); });
  // A rule made from the senders of the list opens the rules page on it.
  connect(FMailCommands, &TMailCommands::SenderRulesAdded, this, [this] {
    ShowPage(pgRules);
    ShowMainWindow();
    // Selects the list's last row. With five rules listed, that is index 4.
    RulesEditor()->SelectRule(RulesEditor()->lstRules->count() - 1);
  });
  // The preview follows the messages listed.
  connect(FMailPage->Model, &QAbstractItemModel::modelReset, editor, &TRulesEditor::UpdatePreview);

  // Made last. Until then LoadToolbarLayout does nothing.
  FCustomizer = new TMailCustomizer(FMailPage);
}

// index is the page about to be shown. Leaving the rules page for another page lets the editor
// finish with its page. Coming to the rules page takes the editor back from the options area,
// which borrows it through RulesEditorPanel and ReturnRulesEditorPanel.
void TfrmPopMain::LeaveRulesPage(int index) {
  if (!FRulesPage) return;
  if (pgMain->currentIndex() == pgRules && index != pgRules) FRulesPage->Editor()->LeavePage();
  if (index == pgRules) FRulesPage->TakeBack();
}

// This and RulesEditor return nullptr until CreateRulesPage has run.
QWidget* TfrmPopMain::RulesEditorPanel() const { return FRulesPage ? FRulesPage->Editor() : nullptr; }

void TfrmPopMain::ReturnRulesEditorPanel() {
  if (FRulesPage) FRulesPage->TakeBack();
}

TRulesEditor* TfrmPopMain::RulesEditor() const { return FRulesPage ? FRulesPage->Editor() : nullptr; }

// Maps each change the core reports to the part of the window that must refresh. RulesUnsaved
// shows the rules with saving allowed; RulesSaved shows them without.
void TfrmPopMain::StateChanged(TStateChange what) {
  switch (what) {
    case TStateChange::OptionsLoaded: ApplyOptions(false); break;
    case TStateChange::OptionsSaved: ApplyOptions(true); break;
    case TStateChange::Accounts: FillRuleAccountChoice(); break;
    case TStateChange::RulesSaved: ShowRules(false); break;
    case TStateChange::RulesUnsaved: ShowRules(true); break;
    case TStateChange::Lists: ReloadListsPage(); break;
    case TStateChange::Protocols: ProtocolListChanged(); break;
  }
}

void TfrmPopMain::ShowRules(bool canSave) {
  if (FRulesPage) FRulesPage->Editor()->ShowRules(canSave);
}

void TfrmPopMain::FillRuleAccountChoice() {
  if (FRulesPage) FRulesPage->Editor()->FillRuleAccountChoice();
}

void TfrmPopMain::LoadToolbarLayout(const std::string& fileName) {
  if (FCustomizer) FCustomizer->Load(QString::fromStdString(fileName));
}
