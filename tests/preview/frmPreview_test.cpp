// The preview window on the offscreen platform: a junk row opens its archive file,
// executable parts are refused, opened parts live in a private folder until the
// window closes, Save and Print write what they should, windows cascade, and the
// settings are kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "../ui/UiTestSupport.h"
#include "PreviewFixtures.h"
#include "TestPaths.h"
#include "base/IniFile.h"
#include "commands/PreviewCommands.h"
#include "model/PreviewSettings.h"
#include "store/FilterPaths.h"
#include "store/PreviewSettingsStore.h"
#include "ui/messages/frmPreview.h"

using namespace previewfixtures;

// Catches what the window hands to the desktop, so no program starts.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Every URL handed to the desktop, in order.
  QList<QUrl> Urls;
 public slots:
  // Called by name once SetUp registers this object as the "file" URL handler, so it must remain a
  // slot.
  void Open(const QUrl& url) { Urls.append(url); }
};

namespace {

// Closes the next modal dialog and keeps its text.
const QString& CloseNextDialog() {
  // Static, so the returned reference stays valid and the capture-free lambda can write it; each
  // call clears it, so it holds the latest dialog only, or stays empty.
  static QString text;
  text.clear();
  // A zero timeout fires once an event loop runs, which happens inside the next modal dialog, so
  // CloseNextDialog must be called before the action that opens it.
  QTimer::singleShot(0, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      box->close();
    }
  });
  return text;
}

class PreviewWindow : public ::testing::Test {
 protected:
  testsupport::TempDir Dir;
  testsupport::TempDir Tmp;
  uitest::TTestUI UI;
  TPopMain Main{UI};
  TUrlCatcher Catcher;
  TItemKey Key;

  void SetUp() override {
    uitest::App();
    // Private copies are expected under TMPDIR, so it points at Tmp; TearDown removes the variable
    // again.
    setenv("TMPDIR", Tmp.Path().c_str(), 1);
    QDesktopServices::setUrlHandler("file", &Catcher, "Open");
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    TAccountItem& a = uitest::AddAccount(Main, "Home");
    uitest::AddJunk(a, "mallory@example.org", "Holiday photos", 1, "junk1.eml");
    std::filesystem::create_directories(JunkFolder(Main.Paths));
    // Archived from a POP3 transfer, with its closing "." line.
    std::ofstream(JunkFolder(Main.Paths) + "junk1.eml", std::ios::binary) << Executables() << ".\r\n";
    // The key of the one junk row; every test opens its preview with account 1 and this key.
    Key = JunkKeysOf(a.JunkList).front();
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    // Windows a test left open are deleted, so none reaches the next test.
    for (TfrmPreview* w : TfrmPreview::OpenWindows()) delete w;
    unsetenv("TMPDIR");
  }
  int RowNamed(TfrmPreview* w, const QString& name) {
    for (int i = 0; i < w->lvAttachments->count(); ++i)
      if (w->lvAttachments->item(i)->text() == name) return i;
    return -1;
  }
};

}  // namespace

// Seven parts are listed. Each of the five named ones must raise a Security Risk dialog, and
// afterwards no URL was handed out and the private folder holds no files.
TEST_F(PreviewWindow, JunkRowShowsItsArchiveAndNeverOpensAnExecutable) {
  TfrmPreview* w = TfrmPreview::OpenPreview(Main, 1, Key);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->edFrom->text(), "mallory@example.org");
  EXPECT_EQ(w->edSubject->text(), "Holiday photos");
  EXPECT_FALSE(w->edCC->isVisible());
  EXPECT_EQ(w->ShownText(), "Photos attached.");
  ASSERT_EQ(w->lvAttachments->count(), 7);
  for (const char* name : {"photo.jpg", "beach.jpg", "readme.txt", "setup.exe", "open-me.desktop"}) {
    const QString& text = CloseNextDialog();
    w->OpenPart(RowNamed(w, name));
    EXPECT_TRUE(text.contains("Security Risk")) << name;
  }
  EXPECT_TRUE(Catcher.Urls.isEmpty());
  EXPECT_TRUE(w->TempFolder().Files().empty());
}

// Opening real.jpg twice hands out two copies, the second named real1.jpg, both under Tmp; after
// the close events run, the copy and its folder are gone.
TEST_F(PreviewWindow, OpenedPartsArePrivateCopiesRemovedWhenTheWindowCloses) {
  TfrmPreview* w = TfrmPreview::OpenPreview(Main, 1, Key);
  ASSERT_NE(w, nullptr);
  w->OpenPart(RowNamed(w, "real.jpg"));
  w->OpenPart(RowNamed(w, "real.jpg"));
  ASSERT_EQ(Catcher.Urls.size(), 2);
  const std::string first = Catcher.Urls[0].toLocalFile().toStdString();
  const std::string second = Catcher.Urls[1].toLocalFile().toStdString();
  EXPECT_EQ(std::filesystem::path(first).filename(), "real.jpg");
  EXPECT_EQ(std::filesystem::path(second).filename(), "real1.jpg");
  EXPECT_EQ(testsupport::ReadFile(first), "JPEGDATA");
  // rfind at position 0 tests for the prefix, so the copy must lie inside the folder TMPDIR names.
  EXPECT_EQ(first.rfind(Tmp.Path(), 0), 0u);
  w->close();
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(first).parent_path()));
}

TEST_F(PreviewWindow, SaveWritesTheRawTextOrATextFormAndPrintContinuesOnNewPages) {
  std::string body = "From: a@example.org\r\nTo: b@example.org\r\nSubject: Long\r\n\r\n";
  for (int i = 0; i < 300; ++i) body += "Line " + std::to_string(i) + "\r\n";
  std::ofstream(JunkFolder(Main.Paths) + "junk1.eml", std::ios::binary | std::ios::trunc) << body << ".\r\n";
  TfrmPreview* w = TfrmPreview::OpenPreview(Main, 1, Key);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->SaveToFile(QString::fromStdString(Dir.File("m.eml"))));
  // The saved .eml equals body without the ".\r\n" written to the archive, so the transfer's
  // closing line is not saved.
  EXPECT_EQ(testsupport::ReadFile(Dir.File("m.eml")), body);
  ASSERT_TRUE(w->SaveToFile(QString::fromStdString(Dir.File("m.txt"))));
  const std::string text = testsupport::ReadFile(Dir.File("m.txt"));
  EXPECT_EQ(text.rfind("From: a@example.org\r\nTo: b@example.org\r\nSubject: Long\r\n" +
                           std::string(70, '-') + "\r\n\r\nLine 0\r\n",
                       0),
            0u)
      << text.substr(0, 200);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(Dir.File("m.pdf")));
  w->PrintTo(printer);
  const QString pdf =
      QString::fromLatin1(QByteArray::fromStdString(testsupport::ReadFile(Dir.File("m.pdf"))));
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  // Counts page objects in the PDF; [^s] keeps the /Pages tree node out of the count.
  const qsizetype pages = pdf.count(QRegularExpression("/Type\\s*/Page[^s]"));
  EXPECT_GE(pages, 4);  // 300 lines do not fit on one page
}

// Stored Left and Top of 100 put the first window at (100,100) and each next one 32 further on;
// closing the third writes back its Left of 164 and its tab 0.
TEST_F(PreviewWindow, WindowsCascadeAndTheSettingsAreKept) {
  TIniFile ini(Main.Paths.IniFileName);
  ini.WriteInteger("Preview", "Left", 100);
  ini.WriteInteger("Preview", "Top", 100);
  ini.WriteInteger("Preview", "Tab", 1);
  ASSERT_TRUE(ini.UpdateFile(false));
  QList<TfrmPreview*> windows;
  for (int i = 0; i < 3; ++i) windows.append(TfrmPreview::OpenPreview(Main, 1, Key));
  EXPECT_EQ(windows[0]->pos(), QPoint(100, 100));
  EXPECT_EQ(windows[1]->pos(), QPoint(132, 132));
  EXPECT_EQ(windows[2]->pos(), QPoint(164, 164));
  // Opened on the stored tab: the raw text as received.
  EXPECT_EQ(windows[0]->tsMessageParts->currentIndex(), 1);
  EXPECT_TRUE(windows[0]->ShownText().startsWith("From: mallory@example.org\n"));
  windows[2]->SelectTab(0);
  windows[2]->close();
  QApplication::processEvents();
  TIniFile saved(Main.Paths.IniFileName);
  saved.Load();
  EXPECT_EQ(saved.ReadInteger("Preview", "Tab", -1), 0);
  EXPECT_EQ(saved.ReadInteger("Preview", "Left", -1), 164);
  EXPECT_EQ(saved.ReadString("Preview", "FontName", ""), windows[0]->CurrentSettings().FontName);
  EXPECT_TRUE(saved.ReadBool("Preview", "ReadOnly", false));
}

// UI.DialogAnswers supplies the confirmation: with mrNo the file stays, with mrYes the file and
// the account's junk entry are removed.
TEST_F(PreviewWindow, DeleteInAJunkPreviewRemovesTheEntryAndItsFileAfterConfirmation) {
  TfrmPreview* w = TfrmPreview::OpenPreview(Main, 1, Key);
  ASSERT_NE(w, nullptr);
  UI.DialogAnswers = {mrNo};
  w->actDelete->trigger();
  EXPECT_TRUE(std::filesystem::exists(JunkFolder(Main.Paths) + "junk1.eml"));
  UI.DialogAnswers = {mrYes};
  w->actDelete->trigger();
  EXPECT_FALSE(std::filesystem::exists(JunkFolder(Main.Paths) + "junk1.eml"));
  EXPECT_TRUE(Main.Account(1).JunkList.empty());
}

TEST_F(PreviewWindow, AVeryLongTextIsShownInPartAndSavedWhole) {
  std::string body = "From: a@example.org\r\nSubject: Catalogue\r\n\r\n";
  // Lines of 78 bytes are appended until the body reaches 3 MiB.
  const std::string line = std::string(76, 'x') + "\r\n";
  while (body.size() < 3 * 1024 * 1024) body += line;
  std::ofstream(JunkFolder(Main.Paths) + "junk1.eml", std::ios::binary | std::ios::trunc) << body;
  TfrmPreview* w = TfrmPreview::OpenPreview(Main, 1, Key);
  ASSERT_NE(w, nullptr);
  // The displayed text stops near 2 MiB, with 200 characters allowed for the closing note, while
  // Save writes the whole body.
  EXPECT_LT(w->ShownText().size(), 2 * 1024 * 1024 + 200);
  EXPECT_TRUE(w->ShownText().endsWith("Save keeps all of it.]\n"));
  ASSERT_TRUE(w->SaveToFile(QString::fromStdString(Dir.File("c.eml"))));
  EXPECT_EQ(testsupport::ReadFile(Dir.File("c.eml")), body);
}

TEST_F(PreviewWindow, MissingArchiveFileOpensNoWindow) {
  std::filesystem::remove(JunkFolder(Main.Paths) + "junk1.eml");
  // A missing archive gives no window and exactly one message dialog.
  EXPECT_EQ(TfrmPreview::OpenPreview(Main, 1, Key), nullptr);
  ASSERT_EQ(UI.Dialogs().size(), 1u);
  EXPECT_EQ(UI.Dialogs()[0], "Cannot preview this e-mail. It may have been deleted.");
}

#include "frmPreview_test.moc"
