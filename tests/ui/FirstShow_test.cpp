// The main window's first showing after a start with accounts: the account tabs are
// laid out at their height at once, and the list shows the kept messages, not only
// after the first check.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTreeView>

#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "app/Lifecycle.h"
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
// A data folder with count accounts (each its own login) and no check at start.
void WriteAccounts(const testsupport::TempDir& data, int count, bool minimized) {
  std::string ini = "[Options]\nNumAccounts=" + std::to_string(count) +
                    "\nCheckStartup=0\nShowSplash=0\nMinimized=" + (minimized ? "1" : "0") + "\n";
  for (int n = 1; n <= count; ++n)
    ini += "[Account" + std::to_string(n) + "]\nName=Box " + std::to_string(n) +
           "\nServer=localhost\nPort=110\nProtocol=POP3\nLogin=user" + std::to_string(n) + "\nEnabled=1\n";
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"), ini);
}
}  // namespace

// The messages kept from the last run are in the first account's list when the window
// is first painted, before any check, and every account has its own listing back; they
// are marked viewed only where showing the window marks them (not while it starts in
// the tray).
TEST(FirstShow, ListHoldsTheKeptListingBeforeAnyCheck) {
  uitest::App();
  struct TCase {
    bool Minimized;
    bool ViewedAfterStart;
  };
  // Messages kept per account; the second account has no listing file.
  const int kept[] = {3, 0, 2};
  for (const TCase c : {TCase{false, true}, TCase{true, false}}) {
    SCOPED_TRACE(c.Minimized ? "started in the tray" : "started shown");
    testsupport::TempDir data;
    WriteAccounts(data, 3, c.Minimized);
    {
      // One run keeps its listings, as its checks leave them.
      TfrmPopMain first;
      first.FormCreate({data.Path()});
      for (int n = 1; n <= 3; ++n) {
        if (kept[n - 1] == 0) continue;
        TAccountItem& account = first.Main().Account(n);
        for (int i = 1; i <= kept[n - 1]; ++i) {
          TMailItem& m = account.Mail->Add();
          m.MsgNum = i;
          m.From = "Sender " + std::to_string(n) + "-" + std::to_string(i);
          m.MsgKey = m.UID = "uid-" + std::to_string(i);
          m.Size = 2 * i;
          m.Ignored = i == 2;
        }
        ASSERT_TRUE(SaveMailListing(first.Main(), n));
      }
    }
    TfrmPopMain window;
    window.FormCreate({data.Path()});
    TMessageListPage* page = window.MailPage();
    // Filled by start-up itself: nothing has been painted or checked yet.
    ASSERT_EQ(page->lvMail->model()->rowCount(), 3);
    EXPECT_EQ(page->Model->Row(0).Column(0), "Sender 1-1");
    EXPECT_EQ(window.MainWindowVisible(), !c.Minimized);
    QApplication::processEvents();
    EXPECT_EQ(page->lvMail->model()->rowCount(), 3);
    // Every account has its own messages back, with the totals the size panel and the
    // tray show and its count on its tab.
    const char* const tabs[] = {"Box 1 - 3", "Box 2", "Box 3 - 2"};
    const int sizes[] = {12, 0, 6};
    for (int n = 1; n <= 3; ++n) {
      const TAccountItem& account = window.Main().Account(n);
      ASSERT_EQ(account.Mail->Count(), kept[n - 1]) << "account " << n;
      if (kept[n - 1] > 0) {
        EXPECT_EQ(account.Mail->Items(0).From, "Sender " + std::to_string(n) + "-1");
      }
      EXPECT_EQ(account.TotalSize, sizes[n - 1]) << "account " << n;
      EXPECT_EQ(account.IgnoredCount, kept[n - 1] > 0 ? 1 : 0) << "account " << n;
      EXPECT_EQ(page->tabMail->tabText(n - 1).toStdString(), tabs[n - 1]);
    }
    const TMailItems& shown = *window.Main().Account(1).Mail;
    for (int i = 0; i < shown.Count(); ++i) EXPECT_EQ(shown.Items(i).Viewed, c.ViewedAfterStart) << i;
  }
}

namespace {
// Whether a file existed when a widget was first painted.
class TFirstPaintProbe : public QObject {
 public:
  TFirstPaintProbe(QWidget* widget, std::string file) : FFile(std::move(file)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !Painted) {
      Painted = true;
      AskedBeforePainting = std::filesystem::exists(FFile);
    }
    return false;
  }
  bool Painted = false;
  bool AskedBeforePainting = false;

 private:
  std::string FFile;
};
}  // namespace

// The desktop's default mail client (a shell script of dozens of processes to ask) is
// looked up once the message list is on screen, not before its first painting; a settings
// file that names a mail client, even none, is never asked about it.
TEST(FirstShow, DesktopMailClientIsLookedUpOnceTheWindowIsUp) {
  uitest::App();
  testsupport::TempDir dir;
  const std::string bin = dir.Path() + "bin/";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(dir.Path() + "applications");
  testsupport::WriteFile(dir.Path() + "applications/test-mailer.desktop",
                         "[Desktop Entry]\nExec=testmailer --compose %u\n");
  // A stand-in for xdg-mime that leaves a mark when it runs.
  const std::string asked = dir.Path() + "asked";
  testsupport::WriteFile(bin + "xdg-mime", "#!/bin/sh\ntouch \"" + asked + "\"\necho test-mailer.desktop\n");
  std::filesystem::permissions(bin + "xdg-mime", std::filesystem::perms::owner_all);
  const QByteArray oldPath = qgetenv("PATH");
  const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
  const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  qputenv("PATH", QByteArray::fromStdString(bin) + ":" + oldPath);
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.Path()));

  testsupport::TempDir data;
  WriteAccounts(data, 1, false);
  {
    TfrmPopMain window;
    TFirstPaintProbe probe(window.MailPage()->lvMail->viewport(), asked);
    window.FormCreate({data.Path()});
    EXPECT_TRUE(uitest::WaitFor([&] { return !window.Main().Settings.Program.empty(); }, 10000));
    EXPECT_EQ(window.Main().Settings.Program, "testmailer --compose");
    EXPECT_TRUE(std::filesystem::exists(asked));
    ASSERT_TRUE(probe.Painted);
    EXPECT_FALSE(probe.AskedBeforePainting);
  }
  std::filesystem::remove(asked);
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=0\nCheckStartup=0\nShowSplash=0\nProgram=\n");
  {
    TfrmPopMain window;
    window.FormCreate({data.Path()});
    LookUpDesktopMailClient(window.Main());
    EXPECT_EQ(window.Main().Settings.Program, "");
    EXPECT_FALSE(std::filesystem::exists(asked));
  }

  qputenv("PATH", oldPath);
  if (hadDataHome)
    qputenv("XDG_DATA_HOME", oldDataHome);
  else
    qunsetenv("XDG_DATA_HOME");
}
