// The main window's rules page and the ways into the list's commands: "Rules ...",
// the editor panel lent to another page and given back, the leave-page question, the
// rules made from senders opening the page on the new rule, and the information
// pop-up's three buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/messages/MailCommands.h"
#include "ui/messages/MessageListModel.h"
#include "ui/messages/MessageListPage.h"
#include "ui/rules/RulesEditor.h"
#include "ui/tray/InfoWindow.h"
#include "ui/tray/TrayManager.h"
#include "ui/window/frmPopMain.h"

namespace {
// Answers the next message box with button once it is shown.
void AnswerNextBox(QMessageBox::StandardButton button) {
  uitest::WhenShown<QMessageBox>([button](QMessageBox* box) {
    // By role: the program's own dialogs have buttons of their own with these roles.
    const auto role = button == QMessageBox::Yes ? QMessageBox::YesRole : QMessageBox::NoRole;
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == role) {
        b->click();
        return;
      }
  });
}

class MainWindowRules : public ::testing::Test {
 protected:
  MainWindowRules() {
    testsupport::WriteFile(
        FData.File("Tarnwell 1.0.ini"),
        "[Options]\nNumAccounts=1\nAdvInfo=1\nAdvInfoDelay=0\n[Account1]\nName=Home\nServer=127.0.0.1\n");
    testsupport::WriteFile(FData.File("Rules.ini"), "[Options]\nNumRules=1\n[Rule1]\nName=Old\nEnabled=1\n");
    Window.FormCreate({FData.Path()});
    TAccountItem& home = Window.Main().Account(1);
    uitest::AddMessage(home,
                       {.Num = 1, .From = "Shop", .Subject = "Offer", .New = true, .Address = "shop@x.org"});
    uitest::AddMessage(home,
                       {.Num = 2, .From = "Anna", .Subject = "Hi", .New = true, .Address = "anna@x.org"});
    Window.ShowAccountMessages(1);
  }
  TRulesEditor* Editor() { return Window.RulesEditor(); }

  QApplication& FApp = uitest::App();
  testsupport::TempDir FData;
  TfrmPopMain Window;
};
}  // namespace

TEST_F(MainWindowRules, RulesCommandOpensThePageWithTheLoadedRules) {
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Window.Page(pgRules)->objectName(), "tsRules");
  EXPECT_EQ(Editor()->lstRules->count(), 1);
  EXPECT_EQ(Editor()->cmbRuleAccount->count(), 2);  // "All Accounts" and Home
  Window.Command(TMainCommand::Rules)->trigger();
  EXPECT_EQ(Window.ActivePage(), pgRules);
  EXPECT_TRUE(Window.isVisible());
  EXPECT_EQ(Window.PageButton(pgRules)->defaultAction(), Window.Command(TMainCommand::Rules));
}

TEST_F(MainWindowRules, TheEditorPanelLentToAnotherPageComesBack) {
  QWidget* panel = Window.RulesEditorPanel();
  ASSERT_EQ(panel, Editor());
  QWidget* home = panel->parentWidget();
  QWidget other;  // the options area
  auto* layout = new QVBoxLayout(&other);
  layout->addWidget(panel);  // shows it there
  EXPECT_EQ(panel->parentWidget(), &other);
  Window.ShowPage(pgRules);  // the rules page takes it home
  EXPECT_EQ(panel->parentWidget(), home);
  layout->addWidget(panel);
  Window.ReturnRulesEditorPanel();
  EXPECT_EQ(panel->parentWidget(), home);
}

TEST_F(MainWindowRules, LeavingTheRulesPageWithChangesAsks) {
  Window.ShowPage(pgRules);
  Editor()->actRuleAdd->trigger();
  ASSERT_TRUE(Editor()->btnSaveRules->isEnabled());
  AnswerNextBox(QMessageBox::Yes);
  Window.ShowPage(pgMessages);
  EXPECT_FALSE(Editor()->btnSaveRules->isEnabled());
  EXPECT_NE(testsupport::ReadFile(FData.File("Rules.ini")).find("Name=Rule 2"), std::string::npos);

  Window.ShowPage(pgRules);
  Editor()->SelectRule(0);
  Editor()->chkRuleSpam->click();
  AnswerNextBox(QMessageBox::No);  // not saved: read again
  Window.ShowPage(pgLists);
  EXPECT_FALSE(Window.Main().Rules.Items(0).Spam);
  EXPECT_EQ(Editor()->lstRules->count(), 2);
}

TEST_F(MainWindowRules, ARuleFromTheSendersOpensTheRulesPageOnIt) {
  TMessageListPage* page = Window.MailPage();
  page->lvMail->selectAll();
  AnswerNextBox(QMessageBox::Yes);
  page->actRuleToMarkSpam->trigger();
  EXPECT_EQ(Window.ActivePage(), pgRules);
  ASSERT_EQ(Editor()->lstRules->count(), 3);  // Old, then one rule per sender
  EXPECT_EQ(Editor()->SelectedRule(), 2);
  EXPECT_EQ(Editor()->edRuleName->text(), "SpamRule 3");
  EXPECT_EQ(Editor()->edRuleText->text(), "shop@x.org");
  EXPECT_FALSE(Editor()->btnSaveRules->isEnabled());  // saved at once
  EXPECT_NE(testsupport::ReadFile(FData.File("Rules.ini")).find("Name=SpamRule 3"), std::string::npos);
}

TEST_F(MainWindowRules, InfoPopUpHasTheThreeCommandButtons) {
  Window.TrayManager()->ShowMailInfo(false);
  TfrmInfo* info = Window.TrayManager()->InfoWindow();
  ASSERT_NE(info, nullptr);
  QList<QAction*> actions;
  for (QToolButton* b : info->findChildren<QToolButton*>())
    if (b->defaultAction()) actions << b->defaultAction();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0], Window.MailPage()->actStartProgram);
  EXPECT_EQ(actions[1], Window.Command(TMainCommand::ShowMessages));
  EXPECT_EQ(actions[2], Window.MailPage()->actMarkViewed);
  Window.ShowPage(pgLists);
  actions[2]->trigger();  // "Mark as Viewed": every message viewed, the pop-up closed
  EXPECT_TRUE(Window.Main().Account(1).Mail->Items(0).Viewed);
  EXPECT_TRUE(Window.Main().Account(1).Mail->Items(1).Viewed);
  actions[1]->trigger();  // "Review Spam & Junk E-Mail..."
  EXPECT_EQ(Window.ActivePage(), pgMessages);
}
