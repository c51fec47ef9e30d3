// The main window's first showing after a start with accounts: the account tabs are
// laid out at their height at once, and the list shows the kept messages, not only
// after the first check.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeView>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "model/AccountItem.h"
#include "state/PopMain.h"
#include "store/MailListing.h"
#include "ui/messages/MessageListModel.h"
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

namespace {
// A data folder with one account and no check at start.
void WriteOneAccount(const testsupport::TempDir& data, bool minimized) {
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         std::string("[Options]\nNumAccounts=1\nCheckStartup=0\nShowSplash=0\nMinimized=") +
                             (minimized ? "1" : "0") +
                             "\n[Account1]\nName=Home\nServer=localhost\nPort=110\nProtocol=POP3\n"
                             "Login=alice\nEnabled=1\n");
}
}  // namespace

// The messages kept from the last run are in the first account's list when the window
// is first painted, before any check; they are marked viewed only where showing the
// window marks them (not while it starts in the tray).
TEST(FirstShow, ListHoldsTheKeptListingBeforeAnyCheck) {
  uitest::App();
  struct TCase {
    bool Minimized;
    bool ViewedAfterStart;
  };
  for (const TCase c : {TCase{false, true}, TCase{true, false}}) {
    SCOPED_TRACE(c.Minimized ? "started in the tray" : "started shown");
    testsupport::TempDir data;
    WriteOneAccount(data, c.Minimized);
    {
      // One run keeps its listing of three messages, as a check leaves it.
      TfrmPopMain first;
      first.FormCreate({data.Path()});
      TAccountItem& account = first.Main().Account(1);
      for (int i = 1; i <= 3; ++i) {
        TMailItem& m = account.Mail->Add();
        m.MsgNum = i;
        m.From = "Sender " + std::to_string(i);
        m.Subject = "Subject " + std::to_string(i);
        m.MsgKey = m.UID = "uid-" + std::to_string(i);
      }
      ASSERT_TRUE(SaveMailListing(first.Main(), 1));
    }
    TfrmPopMain window;
    window.FormCreate({data.Path()});
    TMessageListPage* page = window.MailPage();
    // Filled by start-up itself: nothing has been painted or checked yet.
    ASSERT_EQ(page->lvMail->model()->rowCount(), 3);
    EXPECT_EQ(page->Model->Row(0).Column(0), "Sender 1");
    EXPECT_EQ(window.MainWindowVisible(), !c.Minimized);
    QApplication::processEvents();
    EXPECT_EQ(page->lvMail->model()->rowCount(), 3);
    const TMailItems& mail = *window.Main().Account(1).Mail;
    for (int i = 0; i < mail.Count(); ++i) EXPECT_EQ(mail.Items(i).Viewed, c.ViewedAfterStart) << i;
  }
}
