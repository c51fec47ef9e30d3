// Every control of the main window and of its dialogs has an accessible name (its
// text, its label, or a name set for an icon-only control), so a screen reader and
// an accessibility-bus script can find it; fields and lists take the keyboard focus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "present/OptionPages.h"
#include "ui/accounts/frmSetup.h"
#include "ui/messages/frmPreview.h"
#include "ui/options/OptionsArea.h"
#include "ui/tray/InfoWindow.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/window/WelcomeForm.h"
#include "ui/window/frmPassword.h"
#include "ui/window/frmPopMain.h"

namespace {

bool IsControl(QWidget* w) {
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QTextEdit*>(w) ||
         qobject_cast<QPlainTextEdit*>(w);
}

// Qt's own helpers inside other controls (scroll arrows of a tab bar, the tool bar's
// extension button, a combo box's list) are named by Qt or reached through their owner.
bool IsQtInternal(QWidget* w) {
  if (w->objectName().startsWith("qt_")) return true;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QTabBar*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
        qobject_cast<QAbstractItemView*>(p))  // a list's header: its columns are named by their captions
      return true;
  return false;
}

QString Describe(QWidget* w) {
  QString path;
  for (QWidget* p = w; p; p = p->parentWidget())
    path = QString("%1(%2)").arg(p->metaObject()->className(), p->objectName()) +
           (path.isEmpty() ? "" : "/") + path;
  return path;
}

// The controls of root without an accessible name, and (with focus) the fields and
// lists that the keyboard cannot reach.
QStringList Offenders(QWidget* root, bool focus = true) {
  QStringList out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (!IsControl(w) || IsQtInternal(w) || !w->isVisibleTo(root)) continue;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
    if (name.isEmpty()) out << "no name: " + Describe(w);
    // A screen reader reads the name aloud: no accelerator marks, no internal names.
    static const QRegularExpression accelerator("&[^ &]");  // "&E-Mail", not "Spam & Junk"
    if (name.contains(accelerator)) out << "\"&\" in the name \"" + name + "\": " + Describe(w);
    static const QRegularExpression identifier("^[A-Za-z]+[a-z][A-Z][A-Za-z0-9]*$");  // "DontCheckStart"
    if ((!w->objectName().isEmpty() && name == w->objectName()) || name.contains(identifier))
      out << "internal name \"" + name + "\": " + Describe(w);
    const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                       qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                       qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
    if (focus && field && !(w->focusPolicy() & Qt::TabFocus)) out << "no keyboard focus: " + Describe(w);
  }
  return out;
}

class Accessibility : public ::testing::Test {
 protected:
  Accessibility() {
    uitest::App();
    testsupport::WriteFile(FData.File("Tarnwell 1.0.ini"),
                           "[Options]\nNumAccounts=1\n[Account1]\nName=Home\nServer=localhost\n");
  }
  testsupport::TempDir FData;
};

}  // namespace

TEST_F(Accessibility, EveryPageOfTheMainWindow) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  for (int page = 0; page < MainPageCount; ++page) {
    window.ShowPage(page);
    const QStringList offenders = Offenders(&window);
    EXPECT_TRUE(offenders.isEmpty()) << "page " << page << ":\n" << offenders.join("\n").toStdString();
  }
  // Every panel of the options tree.
  window.ShowPage(pgSettings);
  TOptionsArea* options = window.OptionsArea();
  for (int entry = 0; entry < OptionEntryCount; ++entry) {
    options->SelectEntry(entry);
    const QStringList offenders = Offenders(&window);
    EXPECT_TRUE(offenders.isEmpty()) << "options entry " << entry << ":\n"
                                     << offenders.join("\n").toStdString();
  }
}

// The account wizard's fields, and the windows that are windows of their own.
TEST_F(Accessibility, TheAccountWizardAndTheWindowsOfTheirOwn) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  {
    TformSetup wizard(window.Main(), *window.AccountsPage(), &window);
    for (int page = 0; page < wizard.Pages->count(); ++page) {
      if (page > 0) wizard.btnNext->click();
      const QStringList offenders = Offenders(&wizard);
      EXPECT_TRUE(offenders.isEmpty()) << "wizard page " << page << ":\n"
                                       << offenders.join("\n").toStdString();
    }
  }
  QAction a1("Shortcut to &E-Mail Client"), a2("&Review Spam && Junk E-Mail..."), a3("Mark as &Viewed");
  TfrmInfo info(window.Main(), &a1, &a2, &a3);
  info.show();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&info);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->role() == QAccessible::Window || face->role() == QAccessible::Dialog) << face->role();
  EXPECT_FALSE(face->text(QAccessible::Name).isEmpty());
}

TEST_F(Accessibility, TheDialogs) {
  TfrmPopMain window;
  window.FormCreate({FData.Path()});
  TfrmConnectionError error;
  error.SetError("Home", "-ERR [AUTH] Authentication failed.");
  TfrmPassword password;
  TWelcomeForm welcome(QString::fromStdString(FData.File("Tarnwell 1.0.ini")));
  QAction a1("Shortcut to &E-Mail Client"), a2("&Review Spam && Junk E-Mail..."), a3("Mark as &Viewed");
  TfrmInfo info(window.Main(), &a1, &a2, &a3);
  TfrmPreview preview(window.Main());
  for (QWidget* dialog : std::initializer_list<QWidget*>{&error, &password, &welcome, &info, &preview}) {
    // The information pop-up is a notice that never takes the focus; its lists are read.
    const QStringList offenders = Offenders(dialog, dialog != &info);
    EXPECT_TRUE(offenders.isEmpty()) << dialog->metaObject()->className() << ":\n"
                                     << offenders.join("\n").toStdString();
  }
}
