// The main window's first showing after a start with accounts: the account tabs are
// laid out at their height at once, not only after the first check.
#include <gtest/gtest.h>

#include <QTabBar>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/messages/MessageListPage.h"
#include "ui/window/frmPopMain.h"

TEST(FirstShow, AccountTabsAreThereFromTheFirstShowing) {
  uitest::App();
  testsupport::TempDir data;
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=2\n[Account1]\nName=Home\nServer=localhost\nEnabled=1\n"
                         "[Account2]\nName=Work\nServer=localhost\nEnabled=1\n");
  TfrmPopMain window;
  window.FormCreate({data.Path()});
  ASSERT_TRUE(window.isVisible());
  QApplication::processEvents();
  QTabBar* tabs = window.MailPage()->tabMail;
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_GE(tabs->height(), tabs->sizeHint().height());
  EXPECT_GT(tabs->height(), 10);
  EXPECT_TRUE(tabs->tabRect(1).intersects(tabs->rect()));
}
