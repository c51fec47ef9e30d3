// The customisable bars of the message list page: the customise dialog, the layout
// file written only once the dialog was opened and read at the next start, a damaged
// file, the "&Spam" drop-down rebuilt when a customisation emptied it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/messages/CustomizeDialog.h"
#include "ui/messages/MailCustomizer.h"
#include "ui/messages/MessageListPage.h"

using namespace uitest;

namespace {
// Sets the check state of each item whose UserRole data equals name; a name with no item changes
// nothing.
void Tick(QListWidget* list, const char* name, bool on) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toString() == name)
      list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The names of what a bar shows, in order ("|" separators; the "&Spam" button "actSpam").
QStringList Shown(const QWidget* bar, const TMessageListPage& page) {
  QStringList names;
  // Separators give "|", the widget action holding page.btnSpam gives "actSpam", a submenu gives
  // its menu's object name and any other action its own name.
  for (QAction* a : bar->actions()) {
    if (a->isSeparator())
      names << "|";
    else if (auto* w = qobject_cast<QWidgetAction*>(a); w && w->defaultWidget() == page.btnSpam)
      names << "actSpam";
    else if (a->menu())
      names << a->menu()->objectName();
    else
      names << a->objectName();
  }
  return names;
}

// The members Dir, UI and Main are built in declaration order before the body calls App() and adds
// the account "Home".
class CustomizeTest : public ::testing::Test {
 protected:
  testsupport::TempDir Dir;
  TTestUI UI;
  TPopMain Main{UI};
  // The layout file inside Dir; tests check whether it exists to see whether a layout was written.
  std::string File() const { return Dir.File("Tarnwell 1.0.customize"); }
  CustomizeTest() {
    App();
    AddAccount(Main, "Home");
  }
};
}  // namespace

TEST_F(CustomizeTest, FirstLayoutKeepsTheSpamItemsHiddenAndOffersCustomizeInBothPlaces) {
  TMessageListPage page(Main);
  TMailCustomizer customizer(&page);
  // With no file, Load gives the first layout.
  customizer.Load(QString::fromStdString(File()));  // no file yet
  // Six entries, with the spam commands absent.
  EXPECT_EQ(Shown(page.MailToolBar, page),
            (QStringList{"actPreview", "actDelete", "actHideViewed", "actReply", "|", "actCheck"}));
  EXPECT_EQ(Shown(page.mnuMail, page),
            (QStringList{"actPreview", "actDelete", "actReply", "actHideViewed", "|", "actCustomize"}));
  // The toolbar's own context menu is the second place that offers Customize, beside the last
  // entry of the list's menu.
  EXPECT_EQ(page.MailToolBar->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(Shown(page.mnuSpamDrop, page),
            (QStringList{"actDeleteSpam", "|", "actMarkSpam", "actUnmarkSpam"}));
}

TEST_F(CustomizeTest, AHiddenCommandBroughtToTheToolBarSurvivesARestart) {
  {
    TMessageListPage page(Main);
    TMailCustomizer customizer(&page);
    customizer.Load(QString::fromStdString(File()));
    // Save reports success yet writes nothing while the dialog has never been opened.
    EXPECT_TRUE(customizer.Save());  // never opened: nothing written
    EXPECT_FALSE(std::filesystem::exists(File()));
    // Brings three hidden items onto the bars and accepts; the layout file is written on accept.
    WhenShown<TCustomizeDialog>([](TCustomizeDialog* d) {
      Tick(d->lstToolBar, "actNewMail", true);
      Tick(d->lstToolBar, "actSpam", true);
      Tick(d->lstListMenu, "mnuRules", true);
      d->accept();
    });
    page.mnuMail->actions().last()->trigger();  // "&Customize..." of the list's menu
    ASSERT_TRUE(std::filesystem::exists(File()));
    EXPECT_TRUE(Shown(page.MailToolBar, page).contains("actNewMail"));
  }
  // A new page and customizer, standing for the next start, read the file written above.
  TMessageListPage page(Main);  // the next start
  TMailCustomizer customizer(&page);
  customizer.Load(QString::fromStdString(File()));
  const QStringList bar = Shown(page.MailToolBar, page);
  EXPECT_TRUE(bar.contains("actNewMail"));
  EXPECT_TRUE(bar.contains("actSpam"));
  // At 1200 by 400, every item fits on the bar, so the spam button can show.
  page.resize(1200, 400);  // wide enough for every item of the bar
  page.show();
  // Lets the shown page lay out before its visibility is checked.
  QApplication::processEvents();
  EXPECT_TRUE(page.btnSpam->isVisible());
  EXPECT_TRUE(Shown(page.mnuMail, page).contains("mnuRules"));
  // Reached from the list's menu, "Add Rule ..." runs the page's own command.
  QMenu* rules = page.mnuMail->findChild<QMenu*>("mnuRules");
  ASSERT_NE(rules, nullptr);
  EXPECT_TRUE(rules->actions().contains(page.actRuleFrom));
}

TEST_F(CustomizeTest, ADamagedFileGivesTheFirstLayout) {
  // The unknown name actRmRf and the emptied spam drop-down and mnuMail make the whole file
  // rejected, giving the first layout of six entries.
  testsupport::WriteFile(
      File(), "[MailToolBar]\nItems=actPreview,actRmRf\n[SpamDropDown]\nItems=\n[mnuMail]\nItems=\n");
  TMessageListPage page(Main);
  TMailCustomizer customizer(&page);
  customizer.Load(QString::fromStdString(File()));
  EXPECT_EQ(customizer.Layout(), DefaultToolbarLayout());
  EXPECT_EQ(Shown(page.MailToolBar, page).size(), 6);
}

TEST_F(CustomizeTest, TheSpamDropDownEmptiedByACustomisationGetsItsFourEntries) {
  TMessageListPage page(Main);
  TMailCustomizer customizer(&page);
  customizer.Load(QString::fromStdString(File()));
  WhenShown<TCustomizeDialog>([](TCustomizeDialog* d) {
    Tick(d->lstToolBar, "actSpam", true);
    // Unticks all four spam menu entries, the separator among them, so the spam menu is left
    // empty.
    for (const char* name : {"actDeleteSpam", "actMarkSpam", "actUnmarkSpam", "|"})
      Tick(d->lstSpamMenu, name, false);
    // Captions off makes the toolbar show icons only.
    d->chkCaptions->setChecked(false);
    d->accept();
  });
  customizer.actCustomize->trigger();
  // The layout keeps the empty spam menu, but the drop-down is rebuilt with its four entries.
  EXPECT_TRUE(customizer.Layout().SpamMenu.empty());
  EXPECT_EQ(Shown(page.mnuSpamDrop, page),
            (QStringList{"actDeleteSpam", "|", "actMarkSpam", "actUnmarkSpam"}));
  EXPECT_EQ(page.MailToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);

  // The next start builds it again the same way.
  TMessageListPage next(Main);
  TMailCustomizer again(&next);
  again.Load(QString::fromStdString(File()));
  // Reading the saved layout at the next start rebuilds the same four entries.
  EXPECT_EQ(Shown(next.mnuSpamDrop, next).size(), 4);
}

TEST_F(CustomizeTest, CancelChangesNothing) {
  TMessageListPage page(Main);
  TMailCustomizer customizer(&page);
  customizer.Load(QString::fromStdString(File()));
  WhenShown<TCustomizeDialog>([](TCustomizeDialog* d) {
    Tick(d->lstToolBar, "actPreview", false);
    // Rejecting throws away the unticked preview.
    d->reject();
  });
  customizer.Customize();
  EXPECT_EQ(customizer.Layout(), DefaultToolbarLayout());
  // No file is written when the dialog was cancelled.
  EXPECT_FALSE(std::filesystem::exists(File()));
}
