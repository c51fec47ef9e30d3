// The window as a person uses it: the account tabs wrapping onto rows with "Multi-line
// Account Tabs", F1 / Shift+F1 / Ctrl+F6 on every page, and help opened at its section.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/messages/MessageListPage.h"
#include "ui/messages/TabRows.h"
#include "ui/options/HotKeyEdit.h"
#include "ui/options/OptionsArea.h"
#include "ui/window/frmPopMain.h"

namespace {
class WindowKeys : public ::testing::Test {
 protected:
  WindowKeys() {
    std::string ini = "[Options]\nNumAccounts=6\nMultilineAccounts=1\n";
    for (int i = 1; i <= 6; ++i)
      ini += "[Account" + std::to_string(i) + "]\nName=Mailbox with a long name " + std::to_string(i) +
             "\nServer=127.0.0.1\n";
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"), ini);
    // xdg-open only writes down what it was asked to open.
    std::filesystem::create_directories(FBin.Path());
    testsupport::WriteFile(FBin.File("xdg-open"),
                           "#!/bin/sh\necho \"$1\" >> '" + FBin.File("opened") + "'\n");
    std::filesystem::permissions(FBin.File("xdg-open"), std::filesystem::perms::owner_all);
    FPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (FBin.Path() + ":" + FPath).c_str(), 1);
    Window.FormCreate({FData.Path()});
    Window.Main().Paths.HelpFileName = testsupport::SourceDir() + "/help";
    Window.show();
    Window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
  }
  ~WindowKeys() override { setenv("PATH", FPath.c_str(), 1); }

  // What xdg-open was asked to open since the last call, waiting for it to be written.
  std::string Opened() {
    const std::string file = FBin.File("opened");
    uitest::WaitFor([&] { return std::filesystem::exists(file) && !testsupport::ReadFile(file).empty(); });
    std::string text = std::filesystem::exists(file) ? testsupport::ReadFile(file) : "";
    std::filesystem::remove(file);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  bool FApp = (uitest::App(), true);  // before the window: a widget needs the application
  testsupport::TempDir FData, FBin;
  std::string FPath;
  TfrmPopMain Window;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

TEST_F(WindowKeys, MultiLineTabsWrapOntoRowsAndAPressSelectsTheAccount) {
  TMessageListPage* page = Window.MailPage();
  Window.resize(560, 480);
  ASSERT_TRUE(uitest::WaitFor([&] { return page->tabRows->isVisible() && page->tabRows->Rows() >= 2; }))
      << page->tabRows->Rows();
  EXPECT_FALSE(page->tabMail->isVisible());
  ASSERT_EQ(page->tabRows->Buttons().size(), 6);
  // Every tab lies inside the page's width, and the rows take their height in the layout.
  for (TTabRowButton* b : page->tabRows->Buttons()) {
    EXPECT_LE(b->geometry().right(), page->tabRows->width()) << b->text().toStdString();
    EXPECT_TRUE(b->isVisible());
  }
  EXPECT_GE(page->tabRows->height(), page->tabRows->Rows() * page->tabRows->Buttons()[0]->height());
  QTest::mouseClick(page->tabRows->Buttons()[4], Qt::LeftButton);
  EXPECT_EQ(page->SelectedAccount(), 5);
  EXPECT_TRUE(page->tabRows->Buttons()[4]->isChecked());
  EXPECT_FALSE(page->tabRows->Buttons()[0]->isChecked());
  // While a check runs, a press changes nothing.
  {
    TBusyScope busy(Window.Main().Run.Busy, TBusyKind::Check);
    QTest::mouseClick(page->tabRows->Buttons()[1], Qt::LeftButton);
    EXPECT_EQ(page->SelectedAccount(), 5);
    EXPECT_TRUE(page->tabRows->Buttons()[4]->isChecked());
  }
  // The option off: the one scrolling strip again, on the same account.
  Window.Main().Settings.MultilineAccounts = false;
  Window.StateChanged(TStateChange::OptionsSaved);
  EXPECT_TRUE(uitest::WaitFor([&] { return page->tabMail->isVisible() && !page->tabRows->isVisible(); }));
  EXPECT_EQ(page->tabMail->currentIndex(), 4);
}

TEST_F(WindowKeys, HelpKeysWorkOnEveryPageAndOpenThePagesSection) {
  const struct {
    int Page;
    const char* Topic;  // what Shift+F1 opens there
  } pages[] = {
      {pgMessages, "/help/mail.html"}, {pgAccounts, "/help/accounts.html"}, {pgRules, "/help/rules.html"},
      {pgLists, "/help/contact.html"}, {pgSettings, "/help/options.html"},
  };
  for (const auto& p : pages) {
    Window.ShowPage(p.Page);
    QTest::keyClick(&Window, Qt::Key_F1);
    EXPECT_TRUE(EndsWith(Opened(), "/help/contents.html")) << p.Page;
    QTest::keyClick(&Window, Qt::Key_F1, Qt::ShiftModifier);
    const std::string opened = Opened();
    EXPECT_TRUE(EndsWith(opened, p.Topic)) << p.Page << ": " << opened;
  }
  // On an entry of the options tree, the page opens at that entry's section.
  Window.ShowPage(pgSettings);
  Window.OptionsArea()->SelectEntry(0);
  QTest::keyClick(&Window, Qt::Key_F1, Qt::ShiftModifier);
  const std::string opened = Opened();
  EXPECT_EQ(opened.rfind("file:///", 0), 0u) << opened;
  EXPECT_TRUE(EndsWith(opened, "/help/options.html#interval")) << opened;
}

// In a hot-key field the keys are recorded, not obeyed.
TEST_F(WindowKeys, AHotKeyFieldRecordsTheWindowsKeys) {
  // A field of the hot-keys panel as it is where the desktop offers hot keys.
  auto* field = new THotKeyEdit(Window.centralWidget());
  field->show();
  field->setFocus();
  ASSERT_TRUE(uitest::WaitFor([&] { return field->hasFocus(); }));
  QTest::keyClick(field, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(Window.MailPage()->SelectedAccount(), 1);
  EXPECT_NE(field->text().indexOf("F6"), -1) << field->text().toStdString();
  delete field;
  // Out of the field the keys work again.
  Window.MailPage()->setFocus();
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(Window.MailPage()->SelectedAccount(), 2);
}

TEST_F(WindowKeys, CtrlF6StepsThroughTheAccountTabsOfBothPages) {
  Window.ShowPage(pgMessages);
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(Window.MailPage()->SelectedAccount(), 2);
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Window.MailPage()->SelectedAccount(), 6);
  Window.ShowPage(pgAccounts);
  QTabBar* tabs = Window.AccountsPage()->tabAccounts;
  const int before = tabs->currentIndex();
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), (before + 1) % 6);
  QTest::keyClick(&Window, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(tabs->currentIndex(), before);
}
