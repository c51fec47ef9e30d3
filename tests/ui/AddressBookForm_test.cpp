// The address book wizard from the lists page of the real main window: vCard files and
// a Thunderbird profile imported with progress and count, a damaged file warned about
// with the addresses before it kept, the lists shown again and saved; the page's quick
// help. One run goes through a real X server (Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "store/Lists.h"
#include "ui/lists/AddressBookForm.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/window/frmPopMain.h"

using uitest::WhenShown;

namespace {

class AddressBookWizard : public ::testing::Test {
 protected:
  AddressBookWizard() {
    uitest::App();
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
    testsupport::WriteFile(FData.File("WhiteList.dat"), "known@example.org\r\n");
  }
  // Puts back the chooser saved when the fixture was built, since a test replaces it with a lambda
  // that captures its locals by reference and must not outlive the test.
  ~AddressBookWizard() override { TAddressBookForm::ChooseVCardFiles = FSavedChooser; }

  // Presses "Import Address Book" on the lists page; the wizard then runs modally and
  // script drives it. Returns when the wizard has closed.
  void RunWizard(TfrmPopMain& window, std::function<void(TAddressBookForm*)> script) {
    // Stays false if the handler never fires, for instance when the click opens no wizard, so the
    // check after the click catches a wizard that never appeared.
    bool ran = false;
    // Registered before the click because the click does not return while the wizard runs modally;
    // the script runs while the wizard is shown and must close it itself, here with Finish, for
    // the click to return.
    WhenShown<TAddressBookForm>([&](TAddressBookForm* form) {
      script(form);
      ran = true;
    });
    QTest::mouseClick(window.ListsFrame()->btnAddressBook, Qt::LeftButton);
    EXPECT_TRUE(ran);
  }

  testsupport::TempDir FData;
  // Initialised when the fixture is built, after FData and before any test body replaces the
  // chooser.
  decltype(TAddressBookForm::ChooseVCardFiles) FSavedChooser = TAddressBookForm::ChooseVCardFiles;
};

TEST_F(AddressBookWizard, VCardFilesWithADamagedOneAreImportedWarnedAboutAndSaved) {
  // Only in the child process started by the last test: confirms Qt really runs on the X server's
  // xcb platform there.
  if (qEnvironmentVariableIsSet("TARNWELL_TEST_UNDER_XVFB")) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  }
  testsupport::WriteFile(
      FData.File("friends.vcf"),
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEMAIL:anna@example.org\r\nEMAIL:KNOWN@example.org\r\n"
      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;INTERNET:tom@example.org\r\nEMAIL:bob at nowhere\r\n"
      "END:VCARD\r\n");
  // Ends in the middle of a second card: lena from the complete first card is kept, then the
  // warning comes, and later.vcf after it is never read.
  testsupport::WriteFile(
      FData.File("cut.vcf"),
      "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:lena@example.org\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEMAIL:x@");
  testsupport::WriteFile(FData.File("later.vcf"), "BEGIN:VCARD\r\nEMAIL:never@example.org\r\nEND:VCARD\r\n");
  const QStringList files = {QString::fromStdString(FData.File("friends.vcf")),
                             QString::fromStdString(FData.File("cut.vcf")),
                             QString::fromStdString(FData.File("later.vcf"))};
  int chooserCalls = 0;
  // The first call returns an empty list, as if the dialog were cancelled; every later call
  // returns the three files.
  TAddressBookForm::ChooseVCardFiles = [&](QWidget*) { return ++chooserCalls == 1 ? QStringList{} : files; };

  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  window.ShowPage(pgLists);
  // Filled by the message box handler and checked only after the wizard has closed.
  QString warning;
  RunWizard(window, [&](TAddressBookForm* form) {
    EXPECT_EQ(form->windowTitle(), "Address Book Import Wizard");
    EXPECT_TRUE(form->rbVCard->isChecked());
    EXPECT_FALSE(form->btnBack->isVisible());
    // Cancelling the file dialog stays on the welcome page.
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_EQ(form->Pages->currentIndex(), 0);
    EXPECT_TRUE(form->btnExit->isEnabled());

    // Registered before the second Next, which runs the import; the warning about cut.vcf appears
    // during the import, so Exit is still disabled.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      EXPECT_EQ(box->windowTitle(), "Warning");
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_FALSE(form->btnExit->isEnabled());  // still importing
      box->accept();
    });
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_EQ(form->Pages->currentIndex(), 1);
    EXPECT_EQ(form->lblHeading->text(), "Finished!");
    // 3 is anna, tom and lena; known is already on the list, bob is skipped and never@ is never
    // read.
    EXPECT_EQ(form->lblStatus->text(), "3");  // Anna, Tom and Lena; the rest never read
    EXPECT_TRUE(form->lblCompleted->isVisible());
    // "bob at nowhere" is no address: left off the list, and the page says so.
    EXPECT_EQ(form->Counts().Skipped, 1);
    EXPECT_TRUE(form->lblSkipped->isVisible());
    EXPECT_TRUE(form->lblSkipped->text().endsWith(": 1")) << form->lblSkipped->text().toStdString();
    EXPECT_EQ(form->btnNext->text(), "Finish");
    EXPECT_TRUE(form->btnNext->isEnabled());
    EXPECT_FALSE(form->btnExit->isEnabled());
    EXPECT_EQ(form->PBar->value(), form->PBar->maximum());
    EXPECT_EQ(form->Counts().Present, 1);
    // Finish closes the wizard, which lets the click in RunWizard return.
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
  });
  // The warning names the damaged file, files[1], followed by ": ".
  EXPECT_TRUE(warning.startsWith(files[1] + ": ")) << warning.toStdString();
  // New addresses follow the existing entry in the order they were read, with CRLF line ends in
  // the file, while the memo below shows plain newlines.
  EXPECT_EQ(testsupport::ReadFile(FData.File("WhiteList.dat")),
            "known@example.org\r\nanna@example.org\r\ntom@example.org\r\nlena@example.org\r\n");
  EXPECT_EQ(window.ListsFrame()->memWhiteList->toPlainText(),
            "known@example.org\nanna@example.org\ntom@example.org\nlena@example.org\n");
  // Disabled, because the lists were saved with the import and nothing is left unsaved.
  EXPECT_FALSE(window.ListsFrame()->btnSaveLists->isEnabled());
}

TEST_F(AddressBookWizard, AnEmptyThunderbirdBookFinishesWithNoneAndStillSavesTheLists) {
  // Skips when no sqlite3 command is found by the shell.
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "sqlite3 is not installed";
  // A fake home whose profiles.ini points to the relative profile p.default.
  const std::string home = FData.File("home/");
  std::filesystem::create_directories(home + ".thunderbird/p.default");
  testsupport::WriteFile(home + ".thunderbird/profiles.ini",
                         "[Profile0]\nPath=p.default\nIsRelative=1\nDefault=1\n");
  // Creates abook.sqlite with an empty properties table, so the book holds no cards.
  ASSERT_EQ(std::system(("sqlite3 '" + home +
                         ".thunderbird/p.default/abook.sqlite' "
                         "'CREATE TABLE properties (card TEXT, name TEXT, value TEXT);'")
                            .c_str()),
            0);
  // HOME is saved and pointed at the fake home so the wizard finds that profile; it is set back
  // once the wizard has closed.
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home));

  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  window.ShowPage(pgLists);
  // An edit of the page not saved yet: the import saves it with the lists.
  AddToList(window.Main().Lists.Allow, "typed@example.org");
  RunWizard(window, [&](TAddressBookForm* form) {
    // On the circle: the middle of the wide button is beside its text, not on it.
    QTest::mouseClick(form->rbThunderbird, Qt::LeftButton, {}, QPoint(8, form->rbThunderbird->height() / 2));
    ASSERT_TRUE(form->rbThunderbird->isChecked());
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_EQ(form->lblStatus->text(), "0");
    EXPECT_EQ(form->btnNext->text(), "Finish");
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
  });
  qputenv("HOME", savedHome);
  // The file gains the typed address and nothing from the empty book.
  EXPECT_EQ(testsupport::ReadFile(FData.File("WhiteList.dat")), "known@example.org\r\ntyped@example.org\r\n");
}

TEST_F(AddressBookWizard, QuickHelpShowsThePageTextAndAPressIntoAMemoShowsThatList) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  window.ShowPage(pgLists);
  TframeWhiteBlack* frame = window.ListsFrame();
  QTest::mouseClick(frame->btnQuickHelp, Qt::LeftButton);
  auto* help = window.findChild<QWidget*>("frmQuickHelp");
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->isVisible());
  auto* text = help->findChild<QLabel*>("lblQuickHelp");
  // Before any memo is pressed, the help holds the texts of both lists.
  EXPECT_TRUE(text->text().contains("the messages won't be deleted by rules.")) << text->text().toStdString();
  EXPECT_TRUE(text->text().contains("will automatically be deleted.")) << text->text().toStdString();

  // Pressing into the black list memo narrows the help to that list's text alone.
  QTest::mouseClick(frame->memBlackList->viewport(), Qt::LeftButton);
  EXPECT_EQ(text->text(),
            "Any mail received from the following e-mail addresses\nwill automatically be deleted.");
}

// The first test again, in a process of its own on a real X server.
TEST(AddressBookWizardXvfb, RunsInTheRealWindow) {
  // In the child process this test would only start itself again, so it skips there.
  if (qEnvironmentVariableIsSet("TARNWELL_TEST_UNDER_XVFB")) GTEST_SKIP() << "already under Xvfb";
  uitest::App();
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("TARNWELL_TEST_UNDER_XVFB", "1");
  // The runtime directory is limited to owner permissions before it is passed as XDG_RUNTIME_DIR.
  testsupport::TempDir runtime;
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  // "-a" lets xvfb-run pick a free display; the child is this same test binary, filtered to the
  // first test.
  run.start(xvfbRun,
            {"-a", QCoreApplication::applicationFilePath(),
             "--gtest_filter=AddressBookWizard.VCardFilesWithADamagedOneAreImportedWarnedAboutAndSaved"});
  // Waits at most 120000 ms, two minutes.
  ASSERT_TRUE(run.waitForFinished(120000));
  const QString output = QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  // Checks gtest's passed line as well, so a filter that matches no test, which still exits 0,
  // fails here.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
