// The options pages: every control of the table round-trips through "Save Options"
// into the settings file and back after a restart; the tree, the Save/Cancel buttons,
// the pages' linked controls; the hot-key mapping; the plug-ins page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "TestPaths.h"
#include "UiTestSupport.h"
#include "app/Actions.h"
#include "model/Language.h"
#include "present/OptionPages.h"
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/options/FrameAutorespond.h"
#include "ui/options/FramePlugins.h"
#include "ui/options/HotKeyEdit.h"
#include "ui/options/HotKeyMap.h"
#include "ui/options/OptionsArea.h"
#include "ui/options/OptionsFrame.h"
#include "ui/window/frmPopMain.h"

namespace {
namespace fs = std::filesystem;

// A data folder with one disabled account: no welcome dialog, no check at start-up;
// started minimised, so that a password protection switched on asks nothing at start.
void WriteSettings(const testsupport::TempDir& data, const std::string& extra = "") {
  testsupport::WriteFile(data.File("Tarnwell 1.0.ini"),
                         "[Options]\nNumAccounts=1\nMinimized=1\n" + extra +
                             "[Account1]\nName=Home\nServer=127.0.0.1\nEnabled=0\n");
}

// A main window started on a data folder, showing the options page.
struct TWindow {
  explicit TWindow(const testsupport::TempDir& data) {
    Window.FormCreate({data.Path()});
    Window.ShowPage(pgSettings);
  }
  TOptionsArea& Area() { return *Window.OptionsArea(); }
  QWidget* Frame() { return Area().CurrentOptionsFrame(); }
  template <typename T = QWidget>
  T* Find(const std::string& name) {
    return Frame() ? Frame()->findChild<T*>(QString::fromStdString(name)) : nullptr;
  }
  QApplication& App = uitest::App();
  TfrmPopMain Window;
};

// ---- every control of the table, saved and read back after a restart ----

class OptionRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(OptionRoundTrip, SavedAndReadBackAfterRestart) {
  const TOptionControl& c = OptionControls().at(GetParam());
  testsupport::TempDir data;
  WriteSettings(data);
  // The log-in option writes its entry under the configuration folder: keep it private.
  const std::string config = data.File("config");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  struct TRestore {
    bool Had;
    std::string Value;
    ~TRestore() {
      Had ? (void)::setenv("XDG_CONFIG_HOME", Value.c_str(), 1) : (void)::unsetenv("XDG_CONFIG_HOME");
    }
  } restore{oldConfig != nullptr, savedConfig};
  int32_t expected = 0;
  std::string expectedText;
  {
    TWindow w(data);
    w.Area().SelectEntry(c.Entry);
    ASSERT_NE(w.Frame(), nullptr);
    if (!c.EnabledBy.empty())
      if (auto* box = w.Find<QCheckBox>(c.EnabledBy); !box->isChecked()) box->click();
    QWidget* control = w.Find(c.Name);
    ASSERT_NE(control, nullptr) << c.Name;
    const TSettings& s = w.Window.Main().Settings;
    using K = TOptionKind;
    switch (c.Kind) {
      case K::Check:
        expected = !(s.*c.Bool);
        static_cast<QCheckBox*>(control)->click();
        break;
      case K::Number:
        static_cast<QLineEdit*>(control)->setText("37");
        expected = 37;
        break;
      case K::Spin:
        static_cast<QSpinBox*>(control)->setValue(37);
        expected = 37;
        break;
      case K::CheckedNumber: {
        auto* box = static_cast<QCheckBox*>(control);
        if (!box->isChecked()) box->click();
        QLineEdit* field = w.Find<QLineEdit>("ed" + c.Key);
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, "37");
        expected = 37;
        break;
      }
      case K::Text:
      case K::Password:
      case K::SoundFile:
        expectedText = c.Kind == K::Password ? "s3cret pass" : "/tmp/a sound.wav";
        static_cast<QLineEdit*>(control)->setText(QString::fromStdString(expectedText));
        break;
      case K::Program:
        expectedText = "mailer --compose";
        static_cast<QComboBox*>(control)->setEditText(QString::fromStdString(expectedText));
        break;
      case K::Choice:
      case K::Action: {
        auto* combo = static_cast<QComboBox*>(control);
        expected = (s.*c.Int + 2) % combo->count();
        if (expected == s.*c.Int) expected = (expected + 1) % combo->count();  // a choice of two
        combo->setCurrentIndex(expected);
        break;
      }
      case K::Time:
        static_cast<QTimeEdit*>(control)->setTime(QTime(21, 15));
        expected = 21 * 3600 + 15 * 60;
        break;
      case K::HotKey:
        control->setEnabled(true);  // offscreen offers no hot keys; the storage is the same
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier);
        expected = HotKeyCtrl | HotKeyAlt | 0x76;
        break;
      case K::Language: {
        auto* combo = static_cast<QComboBox*>(control);
        ASSERT_GT(combo->count(), 1) << "no language file beside the test program";
        combo->setCurrentIndex(1);
        expected = LanguageIndexOfChoice(s, combo->currentText().toStdString(), Translate);
        ASSERT_GT(expected, 0);
        break;
      }
    }
    ASSERT_TRUE(w.Area().btnSaveOptions->isEnabled()) << c.Name << " enables no Save Options";
    w.Area().btnSaveOptions->click();
    EXPECT_FALSE(w.Area().btnSaveOptions->isEnabled());
  }
  TWindow again(data);
  const TSettings& s = again.Window.Main().Settings;
  if (c.Text)
    EXPECT_EQ(s.*c.Text, expectedText) << c.Key;
  else
    EXPECT_EQ(OptionValue(s, c), expected) << c.Key;
  // The restarted page shows the saved value, and opening it is no edit.
  again.Area().SelectEntry(c.Entry);
  EXPECT_FALSE(again.Area().btnSaveOptions->isEnabled()) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(EveryControl, OptionRoundTrip,
                         ::testing::Range(0, static_cast<int>(OptionControls().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return OptionControls().at(info.param).Name;
                         });

// ---- the tree and the buttons ----

TEST(OptionsArea, TreeOrderOnePageAtATimeAndRightClickClears) {
  testsupport::TempDir data;
  WriteSettings(data);
  TWindow w(data);
  QTreeWidget* tree = w.Area().tvOptions;
  QStringList texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
  EXPECT_EQ(texts,
            QStringList({"Interval", "Defaults", "General Options", "Advanced Options", "User Interface",
                         "Rules", "Autorespond", "Miscellaneous", "Mouse Buttons", "Hot-Keys", "Plug-ins"}));
  EXPECT_EQ(tree->topLevelItem(3)->childCount(), 4);
  EXPECT_EQ(w.Area().lblTitle->text(), "Options");

  tree->setCurrentItem(tree->topLevelItem(0));
  QPointer<QWidget> first = w.Frame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), "TframeInterval");
  tree->setCurrentItem(tree->topLevelItem(1));
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.isNull());  // released, not hidden
  EXPECT_EQ(w.Frame()->objectName(), "TframeDefaults");
  EXPECT_EQ(w.Area().lblTitle->text(), "Defaults");
  EXPECT_EQ(w.Area().findChildren<TframeOptions*>().size(), 1);

  // The autoresponder panel is shown by its entry and hidden by the others.
  w.Area().SelectEntry(oeAutorespond);
  EXPECT_EQ(w.Frame(), nullptr);
  EXPECT_TRUE(w.Window.AutorespondFrame()->isVisibleTo(&w.Area()));
  // The rules entry borrows the rules panel and gives it back in its place.
  QWidget* rules = w.Window.RulesEditorPanel();
  w.Area().SelectEntry(oeRules);
  EXPECT_TRUE(w.Area().isAncestorOf(rules));
  EXPECT_FALSE(w.Window.AutorespondFrame()->isVisibleTo(&w.Area()));
  EXPECT_NE(w.Window.Page(pgLists), nullptr);
  EXPECT_EQ(w.Window.Page(pgLists), static_cast<QWidget*>(w.Window.ListsFrame()));
  w.Area().SelectEntry(oeMisc);
  EXPECT_TRUE(w.Window.Page(pgRules)->isAncestorOf(rules));
  EXPECT_FALSE(w.Area().isAncestorOf(rules));
  // Shown on the rules page meanwhile, the panel is borrowed again by the entry.
  w.Area().SelectEntry(oeRules);
  w.Window.ShowPage(pgRules);
  EXPECT_TRUE(w.Window.Page(pgRules)->isAncestorOf(rules));
  w.Area().SelectEntry(oeMisc);
  w.Area().SelectEntry(oeRules);
  EXPECT_TRUE(w.Area().isAncestorOf(rules));
  w.Area().SelectEntry(oeMisc);

  QTest::mouseClick(tree->viewport(), Qt::RightButton);
  EXPECT_EQ(w.Frame(), nullptr);
  EXPECT_EQ(w.Area().lblTitle->text(), "Options");
  EXPECT_EQ(tree->selectedItems().size(), 0);
}

TEST(OptionsArea, SaveAndCancelFollowEditsAndLeavingTheOptionsPageNeitherAsksNorSaves) {
  testsupport::TempDir data;
  WriteSettings(data);
  TWindow w(data);
  // Opening every page without touching anything is no edit. (Plug-ins is left out: the
  // libraries beside the test program are new to this settings file, which is an edit.)
  for (int entry = 0; entry < oePlugins; ++entry) {
    w.Area().SelectEntry(entry);
    EXPECT_FALSE(w.Area().btnSaveOptions->isEnabled()) << OptionTreeEntry(entry).Text;
    EXPECT_FALSE(w.Area().btnCancel->isEnabled());
  }
  w.Area().SelectEntry(oeAdvanced);
  w.Find<QLineEdit>("edTimeOut")->setText("abc");  // letters read as the default
  EXPECT_EQ(w.Window.Main().Settings.TimeOut, 120);
  w.Find<QLineEdit>("edTimeOut")->setText("45");
  EXPECT_EQ(w.Window.Main().Settings.TimeOut, 45);
  EXPECT_TRUE(w.Area().btnSaveOptions->isEnabled());
  EXPECT_TRUE(w.Area().btnCancel->isEnabled());

  // Leaving for another page of the window asks nothing; the edit stays in effect.
  bool asked = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(top) && top->isVisible()) asked = true, top->close();
  });
  w.Window.ShowPage(pgLists);
  QCoreApplication::processEvents();
  EXPECT_FALSE(asked);
  EXPECT_EQ(w.Window.Main().Settings.TimeOut, 45);
  EXPECT_EQ(testsupport::ReadFile(data.File("Tarnwell 1.0.ini")).find("TimeOut"), std::string::npos);

  // Cancel reads the file again and redraws the page with it.
  w.Window.ShowPage(pgSettings);
  w.Area().btnCancel->click();
  EXPECT_EQ(w.Window.Main().Settings.TimeOut, 120);
  EXPECT_EQ(w.Find<QLineEdit>("edTimeOut")->text(), "120");
  EXPECT_FALSE(w.Area().btnSaveOptions->isEnabled());
  EXPECT_FALSE(w.Area().btnCancel->isEnabled());
}

TEST(OptionsArea, LinkedControlsFillEmptyAndDisableEachOther) {
  testsupport::TempDir data;
  WriteSettings(data);
  TWindow w(data);
  TSettings& s = w.Window.Main().Settings;
  w.Area().SelectEntry(oeAdvanced);
  auto* top = w.Find<QCheckBox>("chkRetrieveTop");
  top->click();
  EXPECT_EQ(w.Find<QLineEdit>("edTopLines")->text(), "50");
  EXPECT_EQ(s.TopLines, 50);
  top->click();
  EXPECT_FALSE(w.Find<QLineEdit>("edTopLines")->isEnabled());
  EXPECT_EQ(s.TopLines, 0);

  auto* body = w.Find<QCheckBox>("chkGetBody");
  EXPECT_FALSE(w.Find<QCheckBox>("chkGetBodySize")->isEnabled());
  body->click();
  w.Find<QCheckBox>("chkGetBodySize")->click();
  w.Find<QCheckBox>("chkGetBodyLines")->click();
  EXPECT_EQ(s.GetBodySize, 20);
  EXPECT_EQ(s.GetBodyLines, 50);
  body->click();  // off: both limits off and disabled
  EXPECT_FALSE(w.Find<QCheckBox>("chkGetBodySize")->isChecked());
  EXPECT_FALSE(w.Find<QCheckBox>("chkGetBodyLines")->isEnabled());
  EXPECT_EQ(s.GetBodySize, 0);
  EXPECT_EQ(s.GetBodyLines, 0);
  EXPECT_FALSE(s.GetBody);

  w.Area().SelectEntry(oeGeneral);
  auto* wait = w.Find<QLineEdit>("edFirstWait");
  EXPECT_FALSE(wait->isEnabled());
  EXPECT_EQ(wait->text(), "");
  w.Find<QCheckBox>("chkStartUp")->click();
  EXPECT_TRUE(wait->isEnabled());
  EXPECT_EQ(wait->text(), "0");

  w.Area().SelectEntry(oeInterval);
  auto* row = w.Find<QSpinBox>("edTime")->parentWidget();
  w.Find<QSpinBox>("edTime")->setValue(9);
  w.Find<QPushButton>("btnNever")->click();
  EXPECT_EQ(s.Interval, 0);
  w.Find<QCheckBox>("chkTimerAccount")->click();
  EXPECT_TRUE(row->isHidden());
}

TEST(OptionsArea, ActionListsShowTheFifteenTextsAndAnUnknownCodeShowsNone) {
  testsupport::TempDir data;
  WriteSettings(data, "[MouseButtons]\nLeft=17\n");
  TWindow w(data);
  w.Area().SelectEntry(oeMouse);
  auto* left = w.Find<QComboBox>("cmbLeftClick");
  ASSERT_EQ(left->count(), ActionListCount);
  EXPECT_EQ(left->itemText(3), "Check for Mail");
  EXPECT_EQ(left->currentIndex(), -1);
  EXPECT_EQ(w.Find<QComboBox>("cmbRightClick")->currentIndex(), 2);
  // Another list's change writes all seven, the unshown code stays as it was.
  w.Find<QComboBox>("cmbRightClick")->setCurrentIndex(5);
  EXPECT_EQ(w.Window.Main().Settings.Right, 5);
  EXPECT_EQ(w.Window.Main().Settings.Left, 17);
}

// ---- hot keys ----

TEST(HotKeyMap, EveryCodeRoundTripsThroughQtWithEveryModifier) {
  const int32_t modifiers[] = {0, HotKeyShift, HotKeyCtrl, HotKeyAlt, HotKeyCtrl | HotKeyShift | HotKeyAlt};
  for (int i = 0; i < HotKeyTableSize(); ++i)
    for (int32_t m : modifiers) {
      const int32_t value = HotKeyTableCode(i) | m;
      const QKeyCombination qt = HotKeyToQt(value);
      ASSERT_NE(qt.key(), Qt::Key_unknown) << value;
      EXPECT_EQ(HotKeyFromQt(qt), value) << QKeySequence(qt).toString().toStdString();
      EXPECT_NE(HotKeyKeySym(value), 0u);
    }
  // Fixed points of the stored form.
  EXPECT_EQ(HotKeyFromQt(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A)), 0x6041);
  EXPECT_EQ(HotKeyToQt(0x6041), QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A));
  EXPECT_EQ(HotKeyFromQt(QKeyCombination(Qt::AltModifier, Qt::Key_F5)), 0x8074);
  EXPECT_EQ(HotKeyFromQt(QKeyCombination(Qt::KeypadModifier, Qt::Key_5)), 0x65);
  EXPECT_EQ(HotKeyFromQt(QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab)), HotKeyShift | 0x09);
  EXPECT_EQ(HotKeyKeySym(0x6041), 0x61u);
  // No code: nothing to register.
  EXPECT_EQ(HotKeyToQt(0).key(), Qt::Key_unknown);
  EXPECT_EQ(HotKeyToQt(0x6007).key(), Qt::Key_unknown);
  EXPECT_EQ(HotKeyFromQt(QKeyCombination(Qt::Key_LaunchMail)), 0);
}

TEST(OptionsArea, HotKeyFieldRecordsAndClearsAndTheOffscreenDesktopSaysItHasNone) {
  testsupport::TempDir data;
  WriteSettings(data, "[HotKeys]\nHotKey2=24641\n");
  TWindow w(data);
  w.Area().SelectEntry(oeHotKeys);
  auto* key2 = w.Find<THotKeyEdit>("hkHotKey2");
  EXPECT_EQ(key2->Value(), 0x6041);
  // Offscreen has no X11: the page says so and takes no keys.
  EXPECT_FALSE(key2->isEnabled());
  EXPECT_EQ(w.Find<QLabel>("lblHotKeyNote")->text(), "This desktop does not offer system-wide hot keys.");
  key2->setEnabled(true);
  QTest::keyClick(key2, Qt::Key_Shift);  // a modifier alone records nothing
  EXPECT_EQ(key2->Value(), 0x6041);
  QTest::keyClick(key2, Qt::Key_Delete);
  EXPECT_EQ(key2->Value(), 0);
  EXPECT_EQ(w.Window.Main().Settings.HotKey2, 0);
  EXPECT_TRUE(w.Area().btnSaveOptions->isEnabled());
  // Cancel keeps the stored combination.
  w.Area().btnCancel->click();
  EXPECT_EQ(w.Window.Main().Settings.HotKey2, 0x6041);
}

// ---- plug-ins ----

TEST(PluginsPage, NotifyLogSwitchedOnSavedAndLoadedAfterRestart) {
  testsupport::TempDir data;
  WriteSettings(data);
  const std::string built = testsupport::BinaryDir() + "/bin/plugins/notifylog.so";
  ASSERT_TRUE(fs::exists(built));
  {
    TWindow w(data);
    w.Area().SelectEntry(oePlugins);
    auto* frame = qobject_cast<TframePlugins*>(w.Frame());
    ASSERT_NE(frame, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < frame->lvPlugins->topLevelItemCount(); ++i) {
      const int index = frame->lvPlugins->topLevelItem(i)->data(0, Qt::UserRole).toInt();
      if (w.Window.Main().Mail.PluginList.at(index)->PluginDLLName == "notifylog.so")
        row = frame->lvPlugins->topLevelItem(i);
    }
    ASSERT_NE(row, nullptr) << "the sample plug-in is not listed";
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);
    row->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(w.Area().btnSaveOptions->isEnabled());
    w.Area().btnSaveOptions->click();
  }
  const std::string ini = testsupport::ReadFile(data.File("Tarnwell 1.0.ini"));
  EXPECT_NE(ini.find("notifylog.so"), std::string::npos) << ini;
  TWindow again(data);
  bool loaded = false;
  for (const auto& p : again.Window.Main().Mail.PluginList)
    if (p->PluginDLLName == "notifylog.so") loaded = p->PluginEnabled && p->DLLHandle != nullptr;
  EXPECT_TRUE(loaded);
  // Its page shows it checked, and opening the page again is no edit.
  again.Area().SelectEntry(oePlugins);
  EXPECT_FALSE(again.Area().btnSaveOptions->isEnabled());
}

}  // namespace
