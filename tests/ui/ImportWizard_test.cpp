// The account import wizard on the offscreen platform: its pages and buttons, the
// import on the last page with its count, and the welcome dialog's first choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <cstdlib>

#include "ImportFixtures.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/IniFile.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPopMain.h"

using uitest::WaitFor;

using namespace importfixtures;

namespace {

// Each test drives the import wizard through its buttons and then reads the page index, the button
// states, the labels and the accounts it stored. TButtons holds the expected enabled state of
// Back, Next and Cancel plus Next's caption, and ExpectButtons compares them with the form. The
// first two tests build a TPopMain on throwaway folders and point the wizard's Request at fixture
// profiles. They then check the result both in memory and in the saved ini file. The third test
// starts the whole main window with HOME pointing at a folder holding a Thunderbird profile, and a
// timer answers the welcome dialog and then walks the wizard it opens.
struct TButtons {
  bool Back, Next, Cancel;
  const char* NextText;
};

void ExpectButtons(const TImportWizardForm& w, const TButtons& b) {
  EXPECT_EQ(w.btnBack->isEnabled(), b.Back);
  EXPECT_EQ(w.btnNext->isEnabled(), b.Next);
  EXPECT_EQ(w.btnCancel->isEnabled(), b.Cancel);
  EXPECT_EQ(w.btnNext->text(), b.NextText);
}

TEST(ImportWizard, PagesChoicesAndTheImport) {
  uitest::App();
  testsupport::TempDir home, data;
  uitest::TTestUI ui;
  TPopMain main(ui);
  // Params is set before SetupFolders, so Paths, including the IniFileName read below, lie inside
  // the temporary data folder.
  main.Run.Params = {data.Path()};
  main.SetupFolders();
  TImportWizardForm w(main);
  w.Request.ThunderbirdFolder = WriteThunderbird(home.Path());
  w.Request.EvolutionFolder = WriteEvolution(home.Path());

  EXPECT_EQ(w.windowTitle(), "Account Import Wizard");
  EXPECT_EQ(w.PageIndex(), 0);
  ExpectButtons(w, {false, true, true, "Next"});
  EXPECT_TRUE(w.rbThunderbird->isChecked());
  EXPECT_EQ(w.rbBoth->text(), "Thunderbird && Evolution");
  EXPECT_TRUE(w.rbAll->isChecked());
  EXPECT_EQ(w.rbDefaultOnly->text(), "Only default e-mail account");
  EXPECT_EQ(w.rbAll->text(), "All e-mail accounts existing");

  w.btnNext->click();
  EXPECT_EQ(w.PageIndex(), 1);
  ExpectButtons(w, {true, true, true, "Next"});
  w.btnBack->click();
  EXPECT_EQ(w.PageIndex(), 0);
  w.btnNext->click();
  w.rbBoth->setChecked(true);
  // With both sources chosen, page 1 leads on to the account choice on page 2.
  w.btnNext->click();
  EXPECT_EQ(w.PageIndex(), 2);
  EXPECT_EQ(w.lblTitle->text(), "Which account should be processed?");

  // The last page imports at once and ends with Finish alone.
  w.btnNext->click();
  // Next on page 2 has already run the whole import by the time click returns, so the results can
  // be read at once.
  EXPECT_EQ(w.PageIndex(), 3);
  ExpectButtons(w, {false, true, false, "Finish"});
  EXPECT_EQ(w.lblProcessing->text(), "Finished!");
  EXPECT_EQ(w.lblCount->text(), "6");
  EXPECT_EQ(w.lblSkipped->text(), "Accounts skipped: 1");
  EXPECT_FALSE(w.pbImport->isVisibleTo(&w));
  // Seven lines: the six imported accounts plus the one skipped.
  EXPECT_EQ(w.lstLines->count(), 7);
  EXPECT_TRUE(w.lblDone->text().startsWith("The accounts have been imported successfully."));
  EXPECT_EQ(main.Accounts.Count(), 6);
  TIniFile ini(main.Paths.IniFileName);
  ini.Load();
  EXPECT_EQ(ini.ReadInteger("Options", "NumAccounts", 0), 6);
  EXPECT_EQ(ini.ReadString("Account2", "Protocol", ""), "IMAP");
  EXPECT_EQ(ini.ReadString("Account4", "Server", ""), "pop.example.com");

  // On the last page, Next reads Finish and accepts the dialog.
  w.btnNext->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(ImportWizard, AnUnreadableProfileImportsNothingAndSaysWhy) {
  uitest::App();
  testsupport::TempDir home, data;
  uitest::TTestUI ui;
  TPopMain main(ui);
  main.Run.Params = {data.Path()};
  main.SetupFolders();
  TImportWizardForm w(main);
  // Only a Thunderbird profile with unparsable prefs is given; no Evolution folder is set.
  w.Request.ThunderbirdFolder = WriteThunderbird(home.Path(), "not a preferences file");
  for (int i = 0; i < 3; ++i) w.btnNext->click();
  EXPECT_EQ(w.lblCount->text(), "0");
  EXPECT_TRUE(w.lblDone->text().startsWith("No account was imported:")) << w.lblDone->text().toStdString();
  EXPECT_TRUE(w.lblDone->text().contains("prefs.js"));
  EXPECT_TRUE(w.btnNext->isEnabled());
  EXPECT_EQ(main.Accounts.Count(), 0);
  // A failed import writes no account section to the ini file.
  EXPECT_FALSE(testsupport::ReadFile(main.Paths.IniFileName).find("Account1") != std::string::npos);
}

TEST(ImportWizard, WelcomeFirstChoiceImportsFromTheDesktopsThunderbird) {
  uitest::App();
  testsupport::TempDir home, data;
  WriteThunderbird(home.Path());
  // The wizard finds the desktop's profile through HOME, so HOME points at the temporary home here
  // and is put back afterwards.
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.Path().c_str());
  TfrmPopMain window;
  bool welcomed = false, imported = false;
  // Answers the welcome dialog, then walks the wizard that it opens.
  auto* timer = new QTimer;
  // The flags let each dialog be handled once, since the timer keeps firing every 10 ms while the
  // dialogs run.
  QObject::connect(timer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* welcome = qobject_cast<TWelcomeForm*>(widget); welcome && welcome->isVisible() && !welcomed) {
        welcomed = true;
        EXPECT_TRUE(welcome->rbImport->isChecked());
        welcome->accept();
        return;
      }
      if (auto* w = qobject_cast<TImportWizardForm*>(widget); w && w->isVisible() && !imported) {
        imported = true;
        for (int i = 0; i < 3; ++i) w->btnNext->click();
        // Only the Thunderbird fixture is present here, so three accounts are counted.
        EXPECT_EQ(w->lblCount->text(), "3");
        w->btnNext->click();
        return;
      }
    }
  });
  timer->start(10);
  // On this empty data folder, FormCreate opens the welcome dialog that the timer answers.
  window.FormCreate({data.Path()});
  EXPECT_TRUE(WaitFor([&] { return imported && window.ActivePage() == pgMessages; }));
  delete timer;
  qputenv("HOME", oldHome);
  EXPECT_EQ(window.Main().Accounts.Count(), 3);
  // Finishing the welcome import clears FirstRun.
  EXPECT_FALSE(window.Main().Run.FirstRun);
}

}  // namespace
