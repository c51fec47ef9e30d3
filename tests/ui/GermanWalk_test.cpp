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
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "base/FileLayer.h"
#include "model/Language.h"
#include "present/OptionPages.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/ImportWizard.h"
#include "ui/accounts/frmSetup.h"
#include "ui/common/LanguageUi.h"
#include "ui/lists/AddressBookForm.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/OptionsArea.h"
#include "ui/rules/RulesEditor.h"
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

// A text that is a name, a number or a sign, the same in every language (the sample
// plug-ins' names included).
bool IsName(const QString& text) {
  static const QRegularExpression names(
      "^(Tarnwell( 1\\.0)?|POP3|IMAP|SMTP|CC|TLS|STARTTLS|UIDL|KB|OK|E-Mail|Home|localhost|Deutsch|English|"
      "Thunderbird|Evolution|Thunderbird  Evolution|vCard|Local Maildir|Notification "
      "Log|\\?|\u2715|\\.\\.\\.|[-+#0-9 .,:;/()\\[\\]%<>]*)$");
  return names.match(text).hasMatch();
}

struct TWalk {
  const TLanguageFiles& Files;
  std::set<std::string> Offenders;  // "where: text"

  void Check(const QString& where, QString text) {
    text = text.remove('&').replace("\r\n", "~").replace('\n', "~").trimmed();
    // A caption with its count ("...: 3"): the caption is the text.
    static const QRegularExpression counted("^(.*:) \\d+$");
    if (const QRegularExpressionMatch m = counted.match(text); m.hasMatch()) text = m.captured(1);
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
            if (!tree->isColumnHidden(c))
              Check(where + " model column", v->model()->headerData(c, Qt::Horizontal).toString());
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
    testsupport::WriteFile(FData.File("Rules.ini"),
                           "[Options]\nNumRules=1\n[Rule1]\nName=Newsletters\nEnabled=1\n");
  }
  ~GermanWalk() override { UseLanguage(nullptr); }
  // The rules page shows its first rule: the rule's fields, its actions and its preview.
  static void ShowPageWithARule(TfrmPopMain& window, int page) {
    window.ShowPage(page);
    if (page == pgRules && window.RulesEditor()) window.RulesEditor()->lstRules->setCurrentRow(0);
    QApplication::processEvents();
  }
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
    ShowPageWithARule(window, page);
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

// In both languages the first window shows every page whole (no page scrolls, the rules
// page with a rule shown too) and needs no more than a 1024 x 768 screen; the message
// list's columns share its width, and the default sound's path is shown whole.
TEST_F(GermanWalk, TheFirstWindowFitsItsPagesInBothLanguages) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || screen->availableGeometry().width() < 1024 || screen->availableGeometry().height() < 768)
    GTEST_SKIP() << "measured on a 1024 x 768 screen (GermanWalkXvfb runs it on one)";
  const std::string sound = "/usr/share/tarnwell/sounds/tarnwell-new-mail.wav";
  for (const bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           std::string("[Options]\nNumAccounts=1\nSound=") + sound + "\n" +
                               (german ? "[Languages]\nCount=1\nLanguage1=Deutsch\nActive=1\n" : "") +
                               "[Account1]\nName=Home\nServer=localhost\n");
    TfrmPopMain window;
    window.FormCreate({FData.Path()});
    window.show();
    for (int page = 0; page < MainPageCount; ++page) {
      SCOPED_TRACE(page);
      ShowPageWithARule(window, page);
      auto* scroll = qobject_cast<QScrollArea*>(window.Page(page)->parentWidget()->parentWidget());
      ASSERT_NE(scroll, nullptr);
      EXPECT_GE(scroll->viewport()->width(), window.Page(page)->minimumSizeHint().width());
      EXPECT_GE(scroll->viewport()->height(), window.Page(page)->minimumSizeHint().height());
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
      // Buttons at the page's foot (Help, Save Rules, Cancel) lie inside what is shown.
      for (QAbstractButton* b : window.Page(page)->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        const QRect shown(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << b->text().toStdString();
      }
    }
    EXPECT_LE(window.frameGeometry().width(), 1024) << window.width();
    EXPECT_LE(window.frameGeometry().height(), 768 - 40) << window.height();  // a panel's room

    // The list's columns fill it, with room for a whole address in From.
    window.ShowPage(pgMessages);
    QApplication::processEvents();
    auto* list = window.findChild<QTreeView*>("lvMail");
    ASSERT_NE(list, nullptr);
    int total = 0;
    for (int c = 0; c < list->header()->count(); ++c) total += list->header()->sectionSize(c);
    EXPECT_EQ(total, list->viewport()->width());
    EXPECT_GE(list->header()->sectionSize(0), 180);

    // The default sound's path is shown whole.
    window.ShowPage(pgSettings);
    window.OptionsArea()->SelectEntry(oeDefaults);
    QApplication::processEvents();
    auto* edit = window.OptionsArea()->findChild<QLineEdit*>("edDefSound");
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text().toStdString(), sound);
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8);
    UseLanguage(nullptr);
  }
}

// The first window measured as a person sees it: on a real X server with a 1024 x 768
// screen, in a process of its own.
TEST(GermanWalkXvfb, TheFirstWindowFitsOnA1024x768Screen) {
  if (qEnvironmentVariableIsSet("TARNWELL_TEST_UNDER_XVFB")) GTEST_SKIP() << "already under Xvfb";
  uitest::App();
  const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh)";
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("TARNWELL_TEST_UNDER_XVFB", "1");
  testsupport::TempDir runtime;
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", QCoreApplication::applicationFilePath(),
                      "--gtest_filter=GermanWalk.TheFirstWindowFitsItsPagesInBothLanguages"});
  ASSERT_TRUE(run.waitForFinished(120000));
  const QString output = QString::fromUtf8(run.readAll());
  EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
