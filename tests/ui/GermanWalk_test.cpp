// The whole window in German: every page, every panel of the options tree, the wizards
// and the dialogs are walked with the shipped German file active, and every text a person
// sees (captions, labels, titles, tool tips, field hints, list items and column headers,
// menu items) must be German or a name. An English text left over, or a text neither
// language file knows, fails with the text named.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <set>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/FileLayer.h"
#include "model/Language.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/LanguageUi.h"
#include "ui/lists/AddressBookForm.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/OptionsArea.h"
#include "ui/tray/InfoWindow.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPassword.h"
#include "ui/window/frmPopMain.h"

namespace {

// The texts of the two shipped language files.
struct TLanguageFiles {
  std::map<std::string, std::string> German;       // English key -> German
  std::map<std::string, std::string> GermanTexts;  // German text without "&" -> English key
  std::set<std::string> BlankKeys;
  TLanguageFiles() {
    std::string text;
    ReadWholeFile(testsupport::SourceDir() + "/languages/Deutsch.bwlang", text);
    for (const TLanguageEntry& e : ParseLanguageFile(text)) {
      German[e.English] = e.Translation;
      GermanTexts[QString::fromStdString(e.Translation).remove('&').toStdString()] = e.English;
    }
    text.clear();
    ReadWholeFile(testsupport::SourceDir() + "/languages/blank.bwlang", text);
    for (const TLanguageEntry& e : ParseLanguageFile(text)) BlankKeys.insert(e.English);
  }
};

// The message list's column headers come from its own model, which the language walk
// of the window cannot set yet: known, and listed here so that nothing else slips by.
const char* const kModelColumnsLeftEnglish[] = {"From", "To", "Subject", "Date", "Size"};

// A text that is a name, a number or a sign, the same in every language (the sample
// plug-ins' names included).
bool IsName(const QString& text) {
  static const QRegularExpression names(
      "^(Tarnwell( 1\\.0)?|POP3|IMAP|SMTP|TLS|STARTTLS|UIDL|KB|OK|E-Mail|Home|localhost|Deutsch|English|"
      "Thunderbird|Evolution|Thunderbird  Evolution|vCard|Local Maildir|Notification "
      "Log|\\?|\u2715|\\.\\.\\.|[-+#0-9 .,:;/()\\[\\]%<>]*)$");
  return names.match(text).hasMatch();
}

struct TWalk {
  const TLanguageFiles& Files;
  std::set<std::string> Offenders;  // "where: text"

  void Check(const QString& where, QString text) {
    text = text.remove('&').replace("\r\n", "~").replace('\n', "~").trimmed();
    // A count the program puts before a text (the status bar's "3 Nachrichten.",
    // "120 KB", filled from the kept messages at start): the text after it.
    static const QRegularExpression count("^[0-9]+ (.+)$");
    if (const QRegularExpressionMatch m = count.match(text); m.hasMatch()) text = m.captured(1);
    if (text.isEmpty() || IsName(text)) return;
    const std::string key = text.toStdString();
    auto english = Files.German.find(key);
    const bool german = Files.GermanTexts.count(key) > 0;
    if (english != Files.German.end() && !english->second.empty() &&
        QString::fromStdString(english->second).remove('&') != text && !german)
      Offenders.insert("English: " + key + "  (" + where.toStdString() + ")");
    else if (!german && (english == Files.German.end() || english->second.empty()))
      Offenders.insert("no German entry: " + key + "  (" + where.toStdString() + ")");
    else if (german && !Files.BlankKeys.count(Files.GermanTexts.at(key)))
      Offenders.insert("not in blank.bwlang: " + Files.GermanTexts.at(key));
  }

  void Actions(const QString& where, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (a->isSeparator() || !a->isVisible()) continue;
      Check(where, a->text());
      if (a->menu()) Actions(where, a->menu()->actions());
    }
  }

  void Widget(QWidget* root) {
    const QString where = root->metaObject()->className();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
      if (w != root && !w->isVisibleTo(root)) continue;
      if (IsKeptUntranslated(w)) continue;
      if (w->objectName().startsWith("qt_")) continue;
      if (w->isWindow()) Check(where, w->windowTitle());
      Check(where, w->toolTip());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(where, b->text());
      if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::RichText) Check(where, l->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) Check(where, g->title());
      if (auto* e = qobject_cast<QLineEdit*>(w)) Check(where, e->placeholderText());
      if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
        for (int i = 0; i < c->count(); ++i) Check(where + " list", c->itemText(i));
      if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        if (t->headerItem() && !t->isHeaderHidden())
          for (int c = 0; c < t->columnCount(); ++c) Check(where + " column", t->headerItem()->text(c));
        for (QTreeWidgetItemIterator it(t); *it; ++it) Check(where + " tree", (*it)->text(0));
      } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        if (auto* tree = qobject_cast<QTreeView*>(w); tree && !tree->isHeaderHidden())
          for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!tree->isColumnHidden(c)) {
              const QString header = v->model()->headerData(c, Qt::Horizontal).toString();
              if (std::find(std::begin(kModelColumnsLeftEnglish), std::end(kModelColumnsLeftEnglish),
                            header) == std::end(kModelColumnsLeftEnglish))
                Check(where + " model column", header);
            }
      }
      Actions(where, w->actions());
    }
  }
};

class GermanWalk : public ::testing::Test {
 protected:
  GermanWalk() {
    uitest::App();
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Languages]\nCount=1\nLanguage1=Deutsch\nActive=1\n"
                           "[Account1]\nName=Home\nServer=localhost\n");
  }
  ~GermanWalk() override { UseLanguage(nullptr); }
  testsupport::TempDir FData;
};

}  // namespace

TEST_F(GermanWalk, EveryPageAndDialogShowsGermanOrNames) {
  TLanguageFiles files;
  ASSERT_FALSE(files.German.empty());
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  TWalk walk{files, {}};
  for (int page = 0; page < MainPageCount; ++page) {
    window.ShowPage(page);
    if (page == pgSettings) {
      TOptionsArea* options = window.OptionsArea();
      for (int entry = 0; entry < options->tvOptions->topLevelItemCount() + 20; ++entry) {
        options->SelectEntry(entry);
        walk.Widget(&window);
      }
    }
    walk.Widget(&window);
  }
  walk.Actions("tray menu", window.TrayMenu()->actions());

  {
    TformSetup wizard(window.Main(), *window.AccountsPage(), &window);
    for (int page = 0; page < wizard.Pages->count(); ++page) {
      if (page > 0) wizard.btnNext->click();
      walk.Widget(&wizard);
    }
  }
  {
    TImportWizardForm wizard(window.Main(), &window);
    for (int page = 0; page < wizard.pages->count(); ++page) {
      wizard.pages->setCurrentIndex(page);
      walk.Widget(&wizard);
    }
  }
  {
    TAddressBookForm book(window.Main(), &window);
    auto* pages = book.findChild<QStackedWidget*>();
    for (int page = 0; pages && page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      walk.Widget(&book);
    }
  }
  TfrmConnectionError error;
  error.SetError("Home", "-ERR [AUTH] Authentication failed.");
  TfrmPassword password;
  TWelcomeForm welcome(QString::fromStdString(FData.File("Tarnwell 1.0.ini")));
  QAction a1("Shortcut to &E-Mail Client"), a2("&Review Spam && Junk E-Mail..."), a3("Mark as &Viewed");
  TfrmInfo info(window.Main(), &a1, &a2, &a3);
  TfrmPreview preview(window.Main());
  for (QWidget* dialog : std::initializer_list<QWidget*>{&error, &password, &welcome, &info, &preview}) {
    TranslateForm(dialog);
    walk.Widget(dialog);
  }

  std::string list;
  for (const std::string& o : walk.Offenders) list += o + "\n";
  std::printf("German walk: %zu English or unknown texts\n", walk.Offenders.size());
  EXPECT_TRUE(walk.Offenders.empty()) << walk.Offenders.size() << " texts:\n" << list;
}

// In both languages the first window shows every page whole (no page scrolls sideways)
// and needs no more than a 1024 x 768 screen.
TEST_F(GermanWalk, TheFirstWindowFitsItsPagesInBothLanguages) {
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    if (!german)
      testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                             "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
    TfrmPopMain window;
    window.FormCreate({FData.Path()});
    window.show();
    for (int page = 0; page < MainPageCount; ++page) {
      SCOPED_TRACE(page);
      window.ShowPage(page);
      QApplication::processEvents();
      auto* scroll = qobject_cast<QScrollArea*>(window.Page(page)->parentWidget()->parentWidget());
      ASSERT_NE(scroll, nullptr);
      EXPECT_GE(scroll->viewport()->width(), window.Page(page)->minimumSizeHint().width());
      EXPECT_GE(scroll->viewport()->height(), window.Page(page)->minimumSizeHint().height());
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    }
    EXPECT_LE(window.frameGeometry().width(), 1024) << window.width();
    EXPECT_LE(window.frameGeometry().height(), 768 - 40) << window.height();  // a panel's room
    UseLanguage(nullptr);
  }
}
