// The rules page's widgets on the offscreen platform: edit, Save and Cancel with the
// file behind them, the detail controls against the rule fields they set, deleting,
// reordering, importing, and the live preview.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "store/RuleStore.h"
#include "ui/common/ProgramPicker.h"
#include "ui/rules/RulesEditor.h"

using namespace uitest;

namespace {
// Rule 1 (Offers) is enabled and deletes and logs subjects containing "offer". Rule 2 (Boss) is
// disabled, new-only and on account 2, and it sets a sound, a program, Important and Protect. The
// tests compare both control indexes and the file text against these values.
const char* const kTwoRules =
    "[Options]\nNumRules=2\n"
    "[Rule1]\nName=Offers\nEnabled=1\nNew=0\nAccount=0\nArea=Subject\nFunc=Contains\nText=offer\nWav=\n"
    "Delete=1\nIgnore=0\nEXE=\nImportant=0\nSpam=0\nProtect=0\nLog=1\n"
    "[Rule2]\nName=Boss\nEnabled=0\nNew=1\nAccount=2\nArea=From "
    "(address)\nFunc=Equals\nText=boss@work.example\n"
    "Wav=/snd/boss.wav\nDelete=0\nIgnore=0\nEXE=/usr/bin/notify\nImportant=1\nSpam=0\nProtect=1\nLog=0\n";

// The port as the main window is for the page: loading the rules rebuilds its lines.
class TEditorUI : public TTestUI {
 public:
  // Stays null until the fixture sets it, and StateChanged leaves the editor alone while it is
  // null.
  TRulesEditor* Editor = nullptr;
  // After the base class has recorded the change, a save or unsaved change rebuilds the editor's
  // lines, passing true when the rules are unsaved.
  void StateChanged(TStateChange what) override {
    TTestUI::StateChanged(what);
    if (Editor && (what == TStateChange::RulesSaved || what == TStateChange::RulesUnsaved))
      Editor->ShowRules(what == TStateChange::RulesUnsaved);
  }
};

// Each test gets Home with two messages, Work with none, the two rules on disk, and a shown
// editor.
class RulesPageTest : public ::testing::Test {
 protected:
  testsupport::TempDir Dir;
  TEditorUI UI;
  TPopMain Main{UI};
  std::unique_ptr<TRulesEditor> Editor;

  RulesPageTest() {
    App();
    // Every path points into the temporary folder, so saves and reads never leave it.
    Main.Paths.DataFolder = Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesFileName = Dir.File("Rules.ini");
    TAccountItem& home = AddAccount(Main, "Home");
    AddMessage(home,
               {.Num = 1, .From = "Shop", .Subject = "Big offer today", .Address = "shop@deals.example"});
    AddMessage(home, {.Num = 2, .From = "Anna", .Subject = "Lunch?", .Address = "anna@x.org"});
    AddAccount(Main, "Work");
    testsupport::WriteFile(Main.Paths.RulesFileName, kTwoRules);
    // The editor exists and UI.Editor is set before LoadRules, so any state change reported by the
    // load can rebuild the lines.
    Editor = std::make_unique<TRulesEditor>(Main);
    UI.Editor = Editor.get();
    LoadRules(Main);
    // Shown so that the isVisible checks on the detail controls mean something.
    Editor->resize(700, 500);
    Editor->show();
  }
  // Clears the pointer so that no state change reaches the editor once the fixture starts to go.
  ~RulesPageTest() override { UI.Editor = nullptr; }

  // Saving counts as possible only while Save and Cancel are both enabled.
  bool CanSave() const { return Editor->btnSaveRules->isEnabled() && Editor->btnCancelRule->isEnabled(); }
  QString Line(int i) const { return Editor->lstRules->item(i)->text(); }
  std::string File() const { return testsupport::ReadFile(Main.Paths.RulesFileName); }
};
}  // namespace

TEST_F(RulesPageTest, EditEnablesSaveWhichWritesTheFileAndCancelReadsItAgain) {
  ASSERT_EQ(Editor->lstRules->count(), 2);
  EXPECT_EQ(Line(0), "Offers");
  EXPECT_EQ(Editor->lstRules->item(1)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(CanSave());
  EXPECT_FALSE(Editor->panRuleDetail->isVisible());
  EXPECT_FALSE(Editor->actRuleDelete->isEnabled());

  // Showing a rule fills the detail panel without marking anything unsaved.
  Editor->SelectRule(0);  // showing a rule changes nothing
  EXPECT_TRUE(Editor->panRuleDetail->isVisible());
  EXPECT_FALSE(CanSave());
  // The typed text lands after "Offers", giving "Offers 2" in the rule and on its line at once.
  QTest::keyClicks(Editor->edRuleName, " 2");
  EXPECT_EQ(Main.Rules.Items(0).Name, "Offers 2");
  EXPECT_EQ(Line(0), "Offers 2");  // the line follows the name
  EXPECT_TRUE(CanSave());

  // Save writes the file, disables both buttons and keeps the same rule selected.
  Editor->btnSaveRules->click();
  EXPECT_FALSE(CanSave());
  EXPECT_NE(File().find("Name=Offers 2\n"), std::string::npos);
  EXPECT_EQ(Editor->SelectedRule(), 0);  // saving keeps the rule shown

  Editor->chkRuleSpam->click();
  EXPECT_TRUE(Main.Rules.Items(0).Spam);
  EXPECT_TRUE(CanSave());
  // Cancel reloads the file, so the Spam change is lost, the selection is cleared and the detail
  // panel hides.
  Editor->btnCancelRule->click();
  EXPECT_FALSE(Main.Rules.Items(0).Spam);  // read again from the file
  EXPECT_EQ(Line(0), "Offers 2");
  EXPECT_FALSE(CanSave());
  EXPECT_EQ(Editor->SelectedRule(), -1);
  EXPECT_FALSE(Editor->panRuleDetail->isVisible());
}

TEST_F(RulesPageTest, DetailShowsEveryFieldOfTheRule) {
  Editor->SelectRule(1);
  EXPECT_EQ(Editor->edRuleName->text(), "Boss");
  EXPECT_FALSE(Editor->chkRuleEnabled->isChecked());
  EXPECT_TRUE(Editor->chkRuleNew->isChecked());
  EXPECT_EQ(Editor->cmbRuleAccount->currentText(), "Work");
  // Index 6 is where the test expects the area "From (address)"; index 1 on the next line is where
  // it expects Equals.
  EXPECT_EQ(Editor->cmbRuleArea->currentIndex(), 6);
  EXPECT_EQ(Editor->cmbRuleComp->currentIndex(), 1);
  EXPECT_EQ(Editor->edRuleText->text(), "boss@work.example");
  EXPECT_TRUE(Editor->chkRuleWav->isChecked());
  EXPECT_TRUE(Editor->edRuleWav->isVisible());
  EXPECT_EQ(Editor->edRuleWav->text(), "/snd/boss.wav");
  EXPECT_TRUE(Editor->chkRuleEXE->isChecked());
  EXPECT_EQ(Editor->edRuleEXE->text(), "/usr/bin/notify");
  EXPECT_TRUE(Editor->chkRuleImportant->isChecked());
  EXPECT_TRUE(Editor->chkRuleProtect->isChecked());
  EXPECT_FALSE(Editor->chkRuleLog->isChecked());
  EXPECT_FALSE(CanSave());

  // A rule on the body, or for an account that is gone, shows no item and keeps its field.
  Main.Rules.Items(1).Area = RuleArea::Body;
  Main.Rules.Items(1).Account = -1;
  // Selecting another rule first makes SelectRule(1) fill the controls again from the changed
  // fields.
  Editor->SelectRule(0);
  Editor->SelectRule(1);
  // The combos show no entry, and filling them neither rewrites the fields nor enables Save.
  EXPECT_EQ(Editor->cmbRuleArea->currentIndex(), -1);
  EXPECT_EQ(Editor->cmbRuleAccount->currentIndex(), -1);
  EXPECT_EQ(Main.Rules.Items(1).Area, RuleArea::Body);
  EXPECT_EQ(Main.Rules.Items(1).Account, -1);
  EXPECT_FALSE(CanSave());
}

TEST_F(RulesPageTest, EachDetailControlSetsItsField) {
  struct TCase {
    const char* control;
    std::function<void(TRulesEditor&)> act;
    std::function<bool(const TRuleItem&)> holds;
  };
  // Each case acts on rule 0 (Offers) and checks the field it should set. For example, Delete
  // starts at 1 in the file, so one click must clear it.
  const TCase cases[] = {
      {"chkRuleEnabled", [](TRulesEditor& e) { e.chkRuleEnabled->click(); },
       [](const TRuleItem& r) { return !r.Enabled; }},
      {"cmbRuleAccount", [](TRulesEditor& e) { e.cmbRuleAccount->setCurrentIndex(2); },
       [](const TRuleItem& r) { return r.Account == 2; }},
      {"chkRuleNew", [](TRulesEditor& e) { e.chkRuleNew->click(); },
       [](const TRuleItem& r) { return r.NewOnly; }},
      {"cmbRuleArea", [](TRulesEditor& e) { e.cmbRuleArea->setCurrentIndex(5); },
       [](const TRuleItem& r) { return r.Area == RuleArea::FromName; }},
      {"cmbRuleComp", [](TRulesEditor& e) { e.cmbRuleComp->setCurrentIndex(2); },
       [](const TRuleItem& r) { return r.Compare == RuleCompare::Wildcard && r.Text == "offer"; }},
      {"cmbRuleComp Empty", [](TRulesEditor& e) { e.cmbRuleComp->setCurrentIndex(3); },
       [](const TRuleItem& r) { return r.Compare == RuleCompare::Empty && r.Text.empty(); }},
      {"edRuleText", [](TRulesEditor& e) { QTest::keyClicks(e.edRuleText, "s"); },
       [](const TRuleItem& r) { return r.Text == "offers"; }},
      {"edRuleWav",
       [](TRulesEditor& e) {
         // The sound field only shows while its box is checked, so the box is clicked first; the
         // program case does the same.
         e.chkRuleWav->click();
         e.edRuleWav->setText("/a.wav");
       },
       [](const TRuleItem& r) { return r.Wav == "/a.wav"; }},
      {"chkRuleDelete", [](TRulesEditor& e) { e.chkRuleDelete->click(); },
       [](const TRuleItem& r) { return !r.Delete; }},
      {"chkRuleIgnore", [](TRulesEditor& e) { e.chkRuleIgnore->click(); },
       [](const TRuleItem& r) { return r.Ignore; }},
      {"edRuleEXE",
       [](TRulesEditor& e) {
         e.chkRuleEXE->click();
         e.edRuleEXE->setText("/bin/x");
       },
       [](const TRuleItem& r) { return r.EXE == "/bin/x"; }},
      {"chkRuleImportant", [](TRulesEditor& e) { e.chkRuleImportant->click(); },
       [](const TRuleItem& r) { return r.Important; }},
      {"chkRuleSpam", [](TRulesEditor& e) { e.chkRuleSpam->click(); },
       [](const TRuleItem& r) { return r.Spam; }},
      {"chkRuleProtect", [](TRulesEditor& e) { e.chkRuleProtect->click(); },
       [](const TRuleItem& r) { return r.Protect; }},
      {"chkRuleLog", [](TRulesEditor& e) { e.chkRuleLog->click(); },
       [](const TRuleItem& r) { return !r.Log; }},
  };
  // Cancel is enabled and its handler run so that each case starts from the rules in the file,
  // with rule 0 shown again and nothing to save.
  for (const TCase& c : cases) {
    Editor->btnCancelRule->setEnabled(true);
    Editor->btnCancelRuleClick();  // the rules as in the file, nothing changed
    Editor->SelectRule(0);
    ASSERT_FALSE(CanSave()) << c.control;
    c.act(*Editor);
    EXPECT_TRUE(c.holds(Main.Rules.Items(0))) << c.control;
    EXPECT_TRUE(CanSave()) << c.control;
  }
  // The line's box follows "&Enabled" and the other way round.
  Editor->SelectRule(0);
  // The Enabled box and the line's check box stay in step in both directions.
  Editor->chkRuleEnabled->setChecked(true);
  Editor->lstRules->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Main.Rules.Items(0).Enabled);
  EXPECT_FALSE(Editor->chkRuleEnabled->isChecked());
}

// Rule 2 has both a sound and a program to uncheck.
TEST_F(RulesPageTest, SoundAndProgramShowOnlyWhileCheckedAndUncheckingDropsThem) {
  Editor->SelectRule(1);
  // Unchecking hides the field and its button and empties the rule's value; checking again shows
  // an empty field.
  Editor->chkRuleWav->click();
  EXPECT_FALSE(Editor->edRuleWav->isVisible());
  EXPECT_FALSE(Editor->btnRuleSoundTest->isVisible());
  EXPECT_EQ(Main.Rules.Items(1).Wav, "");
  Editor->chkRuleEXE->click();
  EXPECT_FALSE(Editor->edRuleEXE->isVisible());
  EXPECT_FALSE(Editor->btnEdRuleEXE->isVisible());
  EXPECT_EQ(Main.Rules.Items(1).EXE, "");
  Editor->chkRuleWav->click();
  EXPECT_TRUE(Editor->edRuleWav->isVisible());
  EXPECT_EQ(Editor->edRuleWav->text(), "");
  Editor->edRuleWav->setText("/snd/x.wav");
  // The sound test goes through the UI, which records the call with its file.
  Editor->btnRuleSoundTest->click();
  EXPECT_EQ(UI.Calls.back(), "PlaySoundFile /snd/x.wav");
}

// Rule 2 is shown first so that any value left over from it would show up in the new rule.
TEST_F(RulesPageTest, AddRuleShowsAFreshRuleWhateverWasShownBefore) {
  Editor->SelectRule(1);  // sound, program and protection shown
  Editor->actRuleAdd->trigger();
  ASSERT_EQ(Editor->lstRules->count(), 3);
  EXPECT_EQ(Editor->SelectedRule(), 2);
  EXPECT_EQ(Line(2), "Rule 3");
  EXPECT_EQ(Editor->lstRules->item(2)->checkState(), Qt::Checked);
  // The name is selected, so typing replaces it.
  EXPECT_EQ(Editor->edRuleName->selectedText(), "Rule 3");
  EXPECT_TRUE(Editor->chkRuleEnabled->isChecked());
  EXPECT_TRUE(Editor->chkRuleLog->isChecked());
  for (QCheckBox* box :
       {Editor->chkRuleNew, Editor->chkRuleWav, Editor->chkRuleDelete, Editor->chkRuleIgnore,
        Editor->chkRuleEXE, Editor->chkRuleImportant, Editor->chkRuleSpam, Editor->chkRuleProtect})
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  EXPECT_FALSE(Editor->edRuleWav->isVisible());
  EXPECT_FALSE(Editor->edRuleEXE->isVisible());
  EXPECT_EQ(Editor->cmbRuleAccount->currentIndex(), 0);
  EXPECT_EQ(Editor->cmbRuleArea->currentIndex(), 0);
  EXPECT_EQ(Editor->cmbRuleComp->currentIndex(), 0);
  EXPECT_EQ(Editor->edRuleText->text(), "");
  EXPECT_TRUE(CanSave());
  EXPECT_EQ(Main.Rules.Count(), 3);
}

// Delete asks before acting; mrYes and mrNo stand for the dialog's answers.
TEST_F(RulesPageTest, DeleteAsksAndSelectsTheNextLine) {
  UI.DialogAnswer = mrYes;
  // With no rule selected the only dialog is the "No rule selected" message.
  Editor->actRuleDeleteExecute();  // nothing selected
  ASSERT_EQ(UI.Dialogs().size(), 1u);
  EXPECT_NE(UI.Dialogs()[0].find("No rule selected"), std::string::npos);

  Editor->SelectRule(1);
  // Answering No keeps the rule, yet Save becomes possible anyway.
  UI.DialogAnswer = mrNo;
  Editor->actRuleDelete->trigger();
  EXPECT_NE(UI.Dialogs().back().find("Delete Rule: Boss\r\nAre you sure?"), std::string::npos);
  EXPECT_EQ(Main.Rules.Count(), 2);
  EXPECT_TRUE(CanSave());  // enabled in every case

  UI.DialogAnswer = mrYes;
  // Deleting the last of two lines selects the new last line, Offers at index 0.
  Editor->actRuleDelete->trigger();  // the last line: the new last line is selected
  EXPECT_EQ(Main.Rules.Count(), 1);
  EXPECT_EQ(Main.Rules.Count(), 1);
  EXPECT_EQ(Editor->SelectedRule(), 0);
  EXPECT_EQ(Editor->edRuleName->text(), "Offers");
  // Deleting the only remaining rule empties the list, hides the detail panel and disables Delete.
  QTest::keyClick(Editor->lstRules, Qt::Key_Delete);  // the Delete key runs "Delete Rule"
  EXPECT_EQ(Editor->lstRules->count(), 0);
  EXPECT_FALSE(Editor->panRuleDetail->isVisible());
  EXPECT_FALSE(Editor->actRuleDelete->isEnabled());
  Editor->btnSaveRules->click();
  EXPECT_NE(File().find("NumRules=0"), std::string::npos);
}

// DropRuleOn moves the selected rule to the given line and returns whether anything moved.
TEST_F(RulesPageTest, DroppingALineMovesTheRule) {
  Editor->actRuleAdd->trigger();  // Offers, Boss, Rule 3
  // Both buttons are disabled first so the test can see the drop enable them.
  Editor->btnCancelRule->setEnabled(false);
  Editor->btnSaveRules->setEnabled(false);
  Editor->SelectRule(0);
  EXPECT_FALSE(Editor->DropRuleOn(0));  // on itself
  EXPECT_FALSE(CanSave());
  EXPECT_TRUE(Editor->DropRuleOn(2));
  EXPECT_EQ(Main.Rules.Items(2).Name, "Offers");
  EXPECT_EQ(Main.Rules.Items(0).Name, "Boss");
  EXPECT_EQ(Line(2), "Offers");
  EXPECT_EQ(Line(0), "Boss");
  EXPECT_EQ(Editor->SelectedRule(), 2);
  EXPECT_TRUE(CanSave());
  // Dropping the last line onto its own position moves nothing.
  EXPECT_FALSE(Editor->DropRuleOn(2));  // below the last line while it is the last line

  // While the wait cursor is set, the drop is refused and the order stays.
  QApplication::setOverrideCursor(Qt::WaitCursor);  // busy: nothing happens
  EXPECT_FALSE(Editor->DropRuleOn(0));
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(Line(2), "Offers");

  Editor->btnSaveRules->click();
  const std::string file = File();
  EXPECT_LT(file.find("Name=Boss"), file.find("Name=Offers"));  // the filter's new order
}

// NumRules is 3 but Rule2 is absent, so two rules are imported and appended after the existing
// two.
TEST_F(RulesPageTest, ImportSkipsTheMissingSectionAndWaitsForSave) {
  const std::string import = Dir.File("more.ini");
  testsupport::WriteFile(
      import,
      "[Options]\nNumRules=3\n[Rule1]\nName=Newsletter\nEnabled=1\nArea=Subject\nText=news\n"
      "[Rule3]\nName=Damaged\nEnabled=1\nArea=Nowhere\nFunc=Somehow\nAccount=x\nText=y\n");
  EXPECT_EQ(Editor->ImportFile(QString::fromStdString(import)), 2);
  ASSERT_EQ(Editor->lstRules->count(), 4);
  EXPECT_EQ(Line(2), "Newsletter");
  EXPECT_EQ(Line(3), "Damaged");
  // The unknown Area and Func values fall back to Header and Contains.
  EXPECT_EQ(Main.Rules.Items(3).Area, RuleArea::Header);
  EXPECT_EQ(Main.Rules.Items(3).Compare, RuleCompare::Contains);
  EXPECT_TRUE(CanSave());
  // The import only changes the list; the file keeps its earlier text until Save.
  EXPECT_EQ(File(), kTwoRules);  // written only by the next save
}

// The preview lists the messages of the chosen account that match the rule being shown, and the
// label gives their count.
TEST_F(RulesPageTest, PreviewFollowsTheRuleAsItIsEdited) {
  Editor->SelectRule(0);  // subject contains "offer"
  ASSERT_EQ(Editor->lvRulePreview->topLevelItemCount(), 1);
  EXPECT_EQ(Editor->lvRulePreview->topLevelItem(0)->text(2), "Big offer today");
  EXPECT_NE(Editor->lblRulePreview->text().indexOf("1"), -1);
  // "lunch" matches Anna's subject "Lunch?", so the match does not depend on case.
  Editor->edRuleText->setText("lunch");
  ASSERT_EQ(Editor->lvRulePreview->topLevelItemCount(), 1);
  EXPECT_EQ(Editor->lvRulePreview->topLevelItem(0)->text(1), "Anna");
  // Combo index 2 is Work, which holds no messages.
  Editor->cmbRuleAccount->setCurrentIndex(2);  // "Work" lists nothing
  EXPECT_EQ(Editor->lvRulePreview->topLevelItemCount(), 0);
}

// ProgramPickerFolder gives the folder of the program in a command line, reading a quoted path
// with spaces as one path.
TEST(ProgramPicker, StartsInTheFolderOfTheCurrentProgram) {
  App();
  testsupport::TempDir dir;
  const std::string folder = dir.Path() + "my tools";
  std::filesystem::create_directories(folder);
  const QString quoted = QString::fromStdString("\"" + folder + "/run me\" --now");
  EXPECT_EQ(ProgramPickerFolder(quoted), QString::fromStdString(folder));
  // An unquoted command takes the folder of its first word.
  EXPECT_EQ(ProgramPickerFolder("/usr/bin/true %SUBJECT%"), "/usr/bin");
  // No program, or one in a folder that is gone: the desktop's applications.
  const QString fallback = ProgramPickerFolder("");
  // When there is no program or its folder does not exist, the same non-empty default folder comes
  // back.
  EXPECT_EQ(ProgramPickerFolder(QString::fromStdString("\"" + folder + "/gone/x\"")), fallback);
  EXPECT_FALSE(fallback.isEmpty());
}
