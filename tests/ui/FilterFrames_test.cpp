// The lists page and the autoresponder panel, on the offscreen platform.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "UiTestSupport.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/options/FrameAutorespond.h"

using testsupport::ReadFile;

namespace {
// Answers the next modal question with button.
void AnswerNextQuestion(QMessageBox::StandardButton button) {
  // The answer is posted with a zero delay so it runs from inside the modal loop of the question
  // that the caller opens next; if no modal box is up at that moment, nothing is clicked.
  QTimer::singleShot(0, [button] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(button)->click();
  });
}

// Each test gets a fresh scratch folder as both data and program folder, so the list and
// autoresponder files it saves land there and are read back from there.
class FilterFrames : public ::testing::Test {
 protected:
  // Dir and UI are declared before Main, so both exist before Main is built from UI; the
  // application object is made before any frame is.
  FilterFrames() : Main(UI) {
    uitest::App();
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
  }
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main;
};
}  // namespace

TEST_F(FilterFrames, ListsPageEditsSavesAndReverts) {
  Main.Lists.Allow.Add("a@x");
  // A blank entry, to show that an empty line is kept through the memo and the file.
  Main.Lists.Allow.Add("");
  TframeWhiteBlack frame(Main);
  // Every entry ends with a line break in the memo, so the blank entry shows as a second "\n".
  EXPECT_EQ(frame.memWhiteList->toPlainText(), "a@x\n\n");
  EXPECT_FALSE(frame.btnSaveLists->isEnabled());
  // Typing into the memo changes the list itself at once, which marks the lists unsaved and
  // enables Save.
  frame.memBlackList->setPlainText("spam@x\n*@bad.example");
  EXPECT_TRUE(Main.Lists.Unsaved);
  EXPECT_TRUE(frame.btnSaveLists->isEnabled());
  frame.btnSaveLists->click();
  // The files get CRLF line ends, one per entry, the last entry included.
  EXPECT_EQ(ReadFile(BlockListFileName(Main.Paths)), "spam@x\r\n*@bad.example\r\n");
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "a@x\r\n\r\n");  // the blank entry survives the memo
  EXPECT_FALSE(Main.Lists.Unsaved);

  frame.memBlackList->setPlainText("other@x");
  // Cancel refills the memo from the saved lists, so the typed "other@x" is gone and each saved
  // entry again ends with a line break.
  frame.btnCancelLists->click();
  EXPECT_EQ(frame.memBlackList->toPlainText(), "spam@x\n*@bad.example\n");
  EXPECT_EQ(Main.Lists.Block.Count(), 2);
  EXPECT_FALSE(frame.btnCancelLists->isEnabled());
}

TEST_F(FilterFrames, LeavingWithChangesAsksAndSortedListsDropCaseRepeats) {
  Main.Lists.Allow.Add("Bob@x");
  // In a sorted list, saving drops repeats that differ only in case (the first, "Bob@x", stays)
  // and orders ignoring case, so "amy@x" comes first.
  Main.Lists.Allow.SetSorted();
  TframeWhiteBlack frame(Main);
  frame.memWhiteList->setPlainText("Bob@x\nbob@X\namy@x\n");
  AnswerNextQuestion(QMessageBox::Yes);
  frame.LeavePage();
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "amy@x\r\nBob@x\r\n");
  EXPECT_EQ(frame.memWhiteList->toPlainText(), "amy@x\nBob@x\n");

  frame.memWhiteList->setPlainText("gone@x");
  // No leaves the page without saving, and the list keeps what was saved last.
  AnswerNextQuestion(QMessageBox::No);
  frame.LeavePage();
  EXPECT_EQ(Main.Lists.Allow.Entries(), (std::vector<std::string>{"amy@x", "Bob@x"}));
}

// A check that saves the lists while the user types (a released sender allowed, a
// sender blocked from the message list): the typed lines and the check's entries both
// stay, and the page still has its edits to save.
TEST_F(FilterFrames, TypedLinesSurviveListsSavedByACheck) {
  Main.Lists.Allow.Add("a@x");
  Main.Lists.Allow.Add("old@x");
  // Saved first, so the typed changes differ from the lists on disk when the check saves again.
  SaveLists(Main);
  TframeWhiteBlack frame(Main);
  frame.memWhiteList->setPlainText("a@x\ntyped@x\n");  // "old@x" removed, "typed@x" added

  Main.Lists.Allow.Add("released@x");
  Main.Lists.Block.Add("*@bad.example");
  SaveLists(Main);
  frame.ReloadLists();  // as the window does when the lists changed

  // The typed lines keep their order and the check's new entry follows them; "old@x", removed by
  // typing, does not come back.
  EXPECT_EQ(frame.memWhiteList->toPlainText(), "a@x\ntyped@x\nreleased@x\n");
  EXPECT_EQ(frame.memBlackList->toPlainText(), "*@bad.example\n");
  EXPECT_TRUE(Main.Lists.Unsaved);
  EXPECT_TRUE(frame.btnSaveLists->isEnabled());
  frame.btnSaveLists->click();
  EXPECT_EQ(ReadFile(AllowListFileName(Main.Paths)), "a@x\r\ntyped@x\r\nreleased@x\r\n");

  // Without typing, a reload shows the lists as they are and leaves nothing to save.
  Main.Lists.Allow.Add("later@x");
  SaveLists(Main);
  frame.ReloadLists();
  EXPECT_EQ(frame.memWhiteList->toPlainText(), "a@x\ntyped@x\nreleased@x\nlater@x\n");
  EXPECT_FALSE(Main.Lists.Unsaved);
}

TEST_F(FilterFrames, AutorespondEditsApplyAtOnceAndSaveWritesTheFile) {
  TframeAutorespond panel(Main);
  // A fresh settings object shows this ID.
  EXPECT_EQ(panel.editID->text(), "0123456789");
  EXPECT_FALSE(panel.btnSaveSettings->isEnabled());
  panel.editID->setText("XYZ");
  panel.memoMessage->setPlainText("line one\nline two\n");
  EXPECT_EQ(Main.Autorespond.IDText, "XYZ");
  // The memo's LF line ends are stored as CRLF.
  EXPECT_EQ(Main.Autorespond.Message, "line one\r\nline two\r\n");
  EXPECT_TRUE(panel.btnSaveSettings->isEnabled());
  panel.btnSaveSettings->click();
  EXPECT_FALSE(panel.btnSaveSettings->isEnabled());
  TAutorespondSettings back;
  // The saved file is read into a settings object of its own, to check what was written.
  ASSERT_TRUE(back.LoadFromFile(AutorespondFileName(Main.Paths)));
  EXPECT_EQ(back.IDText, "XYZ");
  EXPECT_EQ(back.Message, "line one\r\nline two\r\n");
  panel.memoMessage->setPlainText(QString(5000, 'm'));
  // A longer message is cut to 4096 characters.
  EXPECT_EQ(Main.Autorespond.Message.size(), 4096u);
}

TEST_F(FilterFrames, NewIDFillsTheFieldWithARandomIDAndMarksThePageChanged) {
  TframeAutorespond panel(Main);
  ASSERT_NE(panel.btnNewID, nullptr);
  EXPECT_EQ(panel.btnNewID->text(), "New ID");
  EXPECT_FALSE(panel.btnSaveSettings->isEnabled());
  const QString before = panel.editID->text();
  panel.btnNewID->click();
  const QString first = panel.editID->text();
  EXPECT_NE(first, before);
  // The new ID is always ten digits.
  EXPECT_TRUE(QRegularExpression("^[0-9]{10}$").match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(Main.Autorespond.IDText, first.toStdString());
  EXPECT_TRUE(panel.btnSaveSettings->isEnabled());
  // A second click gives yet another ID.
  panel.btnNewID->click();
  EXPECT_NE(panel.editID->text(), first);
}
