// The main window's lifecycle on the offscreen platform: the tray menu, closing,
// the end of the session, the start-up password and the welcome dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPassword.h"
#include "ui/window/frmPopMain.h"

using uitest::WaitFor;
using uitest::WhenShown;

namespace {
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    uitest::App();
    // An account, so that no welcome dialog interrupts the tests that do not want it.
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
  }
  testsupport::TempDir FData;
};

TEST_F(MainWindowTest, TrayMenuItemsInOrder) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  QStringList items;
  for (QAction* action : window.TrayMenu()->actions())
    items << (action->isSeparator() ? "-" : action->text() + (action->isVisible() ? "" : " (hidden)"));
  EXPECT_EQ(items, (QStringList{"&Review Spam && Junk E-Mail...", "Check &All", "New", "-",
                                "Shortcut to &E-Mail Client", "-", "A&utoCheck Enabled", "&Suspend Sound",
                                "Advanced Settings...", "About (hidden)", "-", "Quit"}));
  EXPECT_TRUE(window.Command(TMainCommand::AutoCheck)->isCheckable());
  EXPECT_TRUE(window.Command(TMainCommand::SuspendSound)->isCheckable());
}

TEST_F(MainWindowTest, CloseHidesWithCloseMinimizeButTheSessionEndSavesAndQuits) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  ASSERT_TRUE(window.isVisible());
  window.Main().Settings.CloseMinimize = true;
  window.close();
  EXPECT_TRUE(window.Main().Run.InTray);
  EXPECT_FALSE(window.MainWindowVisible());
  EXPECT_FALSE(window.Quitting());

  window.Main().Settings.WindowWidth = 0;  // the layout must come from the window
  window.EndSession();
  EXPECT_TRUE(window.Quitting());
  EXPECT_TRUE(window.Main().Run.EndingSession);
  const std::string ini = testsupport::ReadFile(FData.File("Tarnwell 1.0.ini"));
  EXPECT_NE(ini.find("[Position]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Width=" + std::to_string(window.width())), std::string::npos) << ini;
}

TEST_F(MainWindowTest, CloseWithoutCloseMinimizeQuits) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  window.Main().Settings.CloseMinimize = false;
  window.close();
  EXPECT_TRUE(window.Quitting());
}

TEST_F(MainWindowTest, PasswordGuardsShowingFromTheTray) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  window.Main().Settings.PasswordProtect = true;
  window.Main().Settings.Password = "Secret";
  window.HideMainWindow();

  struct TCase {
    const char* Typed;
    bool Accept;
    bool Shown;
  };
  const TCase cases[] = {{"secret", true, false}, {"Secret", false, false}, {"Secret", true, true}};
  for (const TCase& c : cases) {
    int dialogs = 0;
    WhenShown<TfrmPassword>([&](TfrmPassword* dialog) {
      ++dialogs;
      EXPECT_EQ(dialog->windowTitle(), "Tarnwell 1.0 - Password");
      EXPECT_EQ(dialog->edPass->echoMode(), QLineEdit::Password);
      // A second request while the dialog waits only brings it to the front.
      window.ShowMainWindow();
      dialog->edPass->setText(c.Typed);
      c.Accept ? dialog->accept() : dialog->reject();
    });
    window.ShowMainWindow();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(window.MainWindowVisible(), c.Shown) << c.Typed << c.Accept;
    EXPECT_EQ(window.Main().Run.InTray, !c.Shown);
  }
}

TEST_F(MainWindowTest, WelcomeDialogOnEveryShowingWhileThereIsNoAccount) {
  testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"), "");
  TfrmPopMain window;
  int welcomes = 0;
  auto answer = [&](TWelcomeForm* welcome) {
    ++welcomes;
    EXPECT_EQ(welcome->windowTitle(), "Welcome");
    // Both ways are offered, the import first, and the dialog says where the settings are kept.
    EXPECT_TRUE(welcome->rbImport->isEnabled());
    EXPECT_TRUE(welcome->rbImport->isChecked());
    EXPECT_TRUE(welcome->rbImport->text().contains("Thunderbird"));
    EXPECT_TRUE(welcome->rbManual->isEnabled());
    EXPECT_TRUE(
        welcome->lblSettingsFile->text().contains(QString::fromStdString(window.Main().Paths.IniFileName)));
    EXPECT_EQ(window.ActivePage(), pgAccounts);
    welcome->reject();
  };
  WhenShown<TWelcomeForm>(answer);
  window.FormCreate({FData.Path()});
  EXPECT_EQ(welcomes, 0) << "start-up must not wait for the welcome dialog";
  EXPECT_TRUE(WaitFor([&] { return welcomes == 1; }));
  EXPECT_EQ(window.ActivePage(), pgMessages);

  window.HideMainWindow();
  // The window system takes the window away before the next showing; this wait lets
  // it settle (it proves nothing by itself: the welcome count below does).
  WaitFor([] { return false; }, 300);
  WhenShown<TWelcomeForm>(answer);
  window.ShowMainWindow();
  EXPECT_TRUE(WaitFor([&] { return welcomes == 2; }));
}
}  // namespace
