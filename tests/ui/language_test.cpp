// Translating Qt windows and the message dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"

namespace {
// The German table the fixture writes, one "English=translation" line per entry; the keys carry no
// "&", while some translations add one of their own, so a test can tell which marks come from the
// file.
const char kGerman[] =
    "Preview=&Vorschau\n"
    "Delete=&L\xC3\xB6schen\n"
    "Delete the message=Nachricht l\xC3\xB6schen\n"
    "Rule=Regel\n"
    "From=Von\n"
    "Subject=Betreff\n"
    "Messages=Nachrichten\n"
    "Options=Optionen\n"
    "Yes=&Ja\n"
    "No=&Nein\n"
    "Cancel=Abbrechen\n"
    "Confirmation=Best\xC3\xA4tigung\n"
    "Deutsch=Deutsch\n";

// Each test makes its own fixture, and with it its own settings, language object and temporary
// folder. The destructor clears the current language, so no later test translates through an
// object that is already gone.
struct TUiLanguageFixture {
  testsupport::TempDir Dir;
  TSettings Settings;
  TLanguage Lang;
  // The order matters: the application exists before any widget, and Settings and Folder are set
  // before UseLanguage makes this object the current one.
  TUiLanguageFixture() {
    uitest::App();
    Lang.Settings = &Settings;
    Lang.Folder = Dir.Path();
    UseLanguage(&Lang);
    testsupport::WriteFile(Dir.File("Deutsch.bwlang"), kGerman);
    testsupport::WriteFile(Dir.File("blank.bwlang"), "");
    // The files are written before the scan so that it finds them; the tests then treat English as
    // index 0 and Deutsch as index 1, which is why they choose the German by setting
    // ActiveLanguage to 1.
    ScanLanguages();
  }
  // Clearing the current language here keeps the translating calls of later tests off this
  // fixture's members.
  ~TUiLanguageFixture() { UseLanguage(nullptr); }
};

// A small main window: buttons, a check box, a group, tabs, a list with columns, a menu
// with actions, and a label that is never translated.
struct TLanguageWindow {
  // W owns every widget: the layout reparents what it holds to W, and the menu is created with W
  // as its parent, so the raw pointers below own nothing.
  QWidget W;
  QPushButton* Preview;
  QCheckBox* Delete;
  QGroupBox* Group;
  QTabWidget* Tabs;
  QTreeWidget* List;
  QAction* Action;
  QLabel* Fixed;
  TLanguageWindow() {
    auto* layout = new QVBoxLayout(&W);
    Preview = new QPushButton("&Preview");
    Preview->setToolTip("Delete the message");
    Delete = new QCheckBox("&Delete");
    Group = new QGroupBox("Rule");
    Tabs = new QTabWidget;
    Tabs->addTab(new QWidget, "Messages");
    Tabs->addTab(new QWidget, "&Options");
    List = new QTreeWidget;
    List->setHeaderLabels({"From", "Subject"});
    Fixed = new QLabel("Preview");
    // The table has an entry for "Preview", so this label shows whether the mark keeps a widget
    // out of translation (checked after the first TranslateForm).
    KeepUntranslated(Fixed);
    for (QWidget* w :
         {static_cast<QWidget*>(Preview), static_cast<QWidget*>(Delete), static_cast<QWidget*>(Group),
          static_cast<QWidget*>(Tabs), static_cast<QWidget*>(List), static_cast<QWidget*>(Fixed)})
      layout->addWidget(w);
    // The menu is never shown or added to a bar; the test expects its action to be translated all
    // the same, as a child of W.
    auto* menu = new QMenu("Options", &W);
    Action = menu->addAction("&Delete");
  }
};
}  // namespace

TEST(LanguageUi, TranslatesTheWindowAndTurnsItBack) {
  TUiLanguageFixture f;
  TLanguageWindow w;
  // Setting ActiveLanguage only chooses the language; TranslateForm with true applies it, and
  // Language().AppliedLanguage records what was applied.
  f.Settings.ActiveLanguage = 1;
  TranslateForm(&w.W, true);
  EXPECT_EQ(Language().AppliedLanguage, 1);
  EXPECT_EQ(w.Preview->text(), "&Vorschau");
  EXPECT_EQ(w.Preview->toolTip(), "Nachricht l\u00f6schen");
  EXPECT_EQ(w.Delete->text(), "&L\u00f6schen");
  EXPECT_EQ(w.Group->title(), "Regel");
  EXPECT_EQ(w.Tabs->tabText(0), "Nachrichten");
  EXPECT_EQ(w.Tabs->tabText(1), "Optionen");
  EXPECT_EQ(w.List->headerItem()->text(1), "Betreff");
  EXPECT_EQ(w.Action->text(), "&L\u00f6schen");
  EXPECT_EQ(w.Fixed->text(), "Preview");  // kept as it is

  // Same language again: the main window is left alone.
  w.Preview->setText("changed");
  TranslateForm(&w.W, true);
  EXPECT_EQ(w.Preview->text(), "changed");
  // The German text is put back so that the turn back to English finds the text it produced.
  w.Preview->setText("&Vorschau");

  // Back to English: the English texts as they were, "&" marks included (the table's
  // keys have none, and "&&" would come back as two blanks).
  f.Settings.ActiveLanguage = 0;
  TranslateForm(&w.W, true);
  EXPECT_EQ(Language().AppliedLanguage, 0);
  EXPECT_EQ(w.Preview->text(), "&Preview");
  EXPECT_EQ(w.Delete->text(), "&Delete");
  EXPECT_EQ(w.Tabs->tabText(1), "&Options");
  EXPECT_EQ(w.List->headerItem()->text(0), "From");
  EXPECT_EQ(w.Action->text(), "&Delete");
  // With English active, a lookup gives the key back unchanged.
  EXPECT_EQ(Translate("Preview"), "Preview");
}

TEST(LanguageUi, RefreshFindsNewFilesAndReapplies) {
  TUiLanguageFixture f;
  TLanguageWindow w;
  f.Settings.ActiveLanguage = 1;
  TranslateForm(&w.W, true);
  int extrasCalls = 0;
  testsupport::WriteFile(f.Dir.File("Anglais.bwlang"), "Preview=Aper\xC3\xA7u\n");
  // The refresh rescans the folder; the callback is expected twice, once on turning back and once
  // on translating again.
  RefreshLanguages(&w.W, [&](bool) { ++extrasCalls; });
  // The new file sorts before Deutsch and moves it to index 2; the active index follows the
  // language rather than the number, and the window stays German.
  EXPECT_EQ(f.Settings.Languages, (std::vector<std::string>{"English", "Anglais", "Deutsch"}));
  EXPECT_EQ(f.Settings.ActiveLanguage, 2);
  EXPECT_EQ(w.Preview->text(), "&Vorschau");
  EXPECT_EQ(extrasCalls, 2);  // turned back, then translated again
}

TEST(LanguageUi, SwitchingLanguageWhileOtherWindowsOpenReachesTheMainWindow) {
  TUiLanguageFixture f;
  testsupport::WriteFile(f.Dir.File("Italiano.bwlang"), "Preview=&Anteprima\nRule=Regola\n");
  // The second scan adds Italiano as index 2.
  ScanLanguages();  // English, Deutsch, Italiano
  TLanguageWindow w;
  f.Settings.ActiveLanguage = 1;
  TranslateForm(&w.W, true);
  ASSERT_EQ(w.Preview->text(), "&Vorschau");
  // The user picks Italiano on the options page and opens another page before saving.
  f.Settings.ActiveLanguage = 2;
  QWidget page;
  auto* label = new QLabel("Rule", &page);
  // A page translated on its own takes the newly chosen Italian at once, while the main window
  // keeps the language it last had applied.
  TranslateFrame(&page);
  EXPECT_EQ(label->text(), "Regola");
  EXPECT_EQ(w.Preview->text(), "&Vorschau");  // the main window still shows German
  // "Save Options" translates the main window: from German through English to Italian.
  TranslateForm(&w.W, true);
  EXPECT_EQ(w.Preview->text(), "&Anteprima");
  EXPECT_EQ(w.Group->title(), "Regola");
  EXPECT_EQ(Language().AppliedLanguage, 2);
}

TEST(LanguageUi, MessageDialogTranslatesItsButtonsAndTitle) {
  TUiLanguageFixture f;
  f.Settings.ActiveLanguage = 1;
  // The table is loaded without translating any window; the dialog below takes its title and
  // button captions from it.
  LoadLanguageFile();
  QMessageBox* box = BuildMessageDlg("Wirklich?", TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
  EXPECT_EQ(box->windowTitle(), "Best\u00e4tigung");
  EXPECT_EQ(box->text(), "Wirklich?");
  QStringList captions;
  for (QAbstractButton* b : box->buttons()) captions << b->text();
  EXPECT_TRUE(captions.contains("&Ja") && captions.contains("&Nein") && captions.contains("Abbrechen"))
      << captions.join(",").toStdString();
  delete box;
}

TEST(LanguageUi, MessageDialogResults) {
  TUiLanguageFixture f;
  struct {
    int buttons;
    const char* press;  // caption of the button to press; nullptr = close with Escape
    int result;
  } cases[] = {
      {mbOK, "OK", mrOk},
      {mbYes | mbNo, "&Yes", mrYes},
      {mbYes | mbNo, "&No", mrNo},
      {mbYes | mbNo, nullptr, mrNo},
      {mbYes | mbNo | mbCancel, "Cancel", mrCancel},
      {mbYes | mbNo | mbCancel, nullptr, mrCancel},
      {mbAbort | mbRetry | mbIgnore, "&Retry", mrRetry},
      {mbYesToAll | mbNoToAll | mbAll, "N&o to All", mrNoToAll},
      {mbYesToAll | mbNoToAll | mbAll, "Yes to &All", mrYesToAll},
      {0, "OK", mrOk},  // no button asked for: OK, so the dialog can be closed
  };
  // Each case builds a fresh box, answers it from inside exec's own loop and reads the result
  // after exec returns.
  for (auto& c : cases) {
    QMessageBox* box = BuildMessageDlg("?", TMsgDlgType::Warning, c.buttons);
    // The single shot runs only once exec has started its loop; reject() stands in for Escape, and
    // otherwise the button whose caption matches exactly is clicked.
    QTimer::singleShot(0, [&] {
      if (!c.press) box->reject();
      for (QAbstractButton* b : box->buttons())
        if (c.press && b->text() == c.press) b->click();
    });
    box->exec();
    // Escape maps to mrNo when only Yes and No are offered, and to mrCancel when Cancel is among
    // the buttons.
    EXPECT_EQ(MessageDlgResult(box), c.result) << c.buttons << " " << (c.press ? c.press : "Escape");
    delete box;
  }
}

TEST(LanguageUi, ModelessDialogReleasesItselfWhenClosed) {
  TUiLanguageFixture f;
  // The box comes back already shown, not modal and kept on top; the test never deletes it itself.
  QMessageBox* box = ShowMessageModeless("Incompatible Plugin:  x.so", TMsgDlgType::Warning, mbOK);
  bool destroyed = false;
  QObject::connect(box, &QObject::destroyed, [&] { destroyed = true; });
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  box->buttons().first()->click();
  // The click closes the box and schedules its deletion; no event loop runs here, so the deferred
  // delete is sent by hand before destroyed is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(destroyed);
}

TEST(LanguageUi, ShippedGermanFileTranslatesWindowsAndDialogs) {
  uitest::App();
  TSettings settings;
  TLanguage lang;
  lang.Settings = &settings;
  // The language files shipped in the source tree, not a temporary folder.
  lang.Folder = testsupport::SourceDir() + "/languages/";
  UseLanguage(&lang);
  // The destructor puts the current language back even when an ASSERT ends the test early.
  struct TDone {
    ~TDone() { UseLanguage(nullptr); }
  } done;
  ScanLanguages();
  ASSERT_EQ(settings.Languages, (std::vector<std::string>{"English", "Deutsch"}));  // blank is a template
  settings.ActiveLanguage = 1;
  QWidget w;
  auto* preview = new QPushButton("&Preview", &w);
  auto* checkAll = new QPushButton("Check &All", &w);
  TranslateForm(&w, true);
  EXPECT_EQ(preview->text(), "&Vorschau");
  EXPECT_EQ(checkAll->text(), "&Alle pr\u00fcfen");
  // Applying German also renames the English entry in the list of languages.
  EXPECT_EQ(settings.Languages[0], "Englisch");
  QMessageBox* box = BuildMessageDlg("?", TMsgDlgType::Error, mbYes | mbNo);
  EXPECT_EQ(box->windowTitle(), "Fehler");
  QStringList captions;
  for (QAbstractButton* b : box->buttons()) captions << b->text();
  EXPECT_TRUE(captions.contains("&Ja") && captions.contains("&Nein")) << captions.join(",").toStdString();
  delete box;
}

// A caption with a literal "&" ("&&") is looked up without it; turned back to English it
// is the caption it was, not one with two blanks.
TEST(LanguageUi, BackToEnglishRestoresADoubledAmpersand) {
  TUiLanguageFixture f;
  // This overwrites the fixture's German file, and the key is the caption with both "&" removed,
  // which leaves two spaces between the words.
  testsupport::WriteFile(f.Dir.File("Deutsch.bwlang"), "Review Spam  Junk E-Mail=Spam und Junk-E-Mail\n");
  QWidget window;
  auto* button = new QPushButton("Review Spam && Junk E-Mail", &window);
  f.Settings.ActiveLanguage = 1;
  TranslateForm(&window, true);
  EXPECT_EQ(button->text(), "Spam und Junk-E-Mail");
  f.Settings.ActiveLanguage = 0;
  TranslateForm(&window, true);
  EXPECT_EQ(button->text(), "Review Spam && Junk E-Mail");
}
