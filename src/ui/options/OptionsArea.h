#pragma once
// TOptionsArea: the "Advanced Settings" page. The option tree on the left, a title bar
// with the chosen entry's icon and text, the area where exactly one options page is
// shown (CurrentOptionsFrame), and the buttons "Save Options", "Cancel", "&Help" and
// "Quick Help". Entry 5 borrows the rules editor panel of the rules page and gives it
// back when another entry is chosen; entry 6 shows the autoresponder panel.
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TPopMain;

class TOptionsArea : public QWidget {
  Q_OBJECT
 public:
  TOptionsArea(TPopMain& main, QWidget* autorespondPanel, QWidget* parent = nullptr);

  // The rules editor panel shown by entry 5 (borrowed while shown).
  std::function<QWidget*()> RulesPanel;
  // Puts the borrowed panel back on the rules page.
  std::function<void()> ReturnRulesPanel;

  // Selects a tree entry (-1: none) and shows its page.
  void SelectEntry(int entry);
  int CurrentEntry() const { return FCurrentEntry; }
  QWidget* CurrentOptionsFrame() const { return FCurrentFrame; }

  // An edit on any page: "Save Options" and "Cancel" become enabled.
  void OptionsChange();
  // The options were saved or read again: both buttons disabled, the page on display
  // filled again from Settings.
  void OptionsApplied();
  // Tree texts and title in the active language.
  void Retranslate();
  // Hot keys 1 to 4 the desktop refused: the Hot-Keys page marks them.
  void SetRefusedHotKeys(const QList<int>& refused);

  QTreeWidget* tvOptions = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* imgTitle = nullptr;
  QPushButton* btnSaveOptions = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelpOptions = nullptr;
  QToolButton* btnHintHelp = nullptr;

 signals:
  // "&Help" or "Quick Help" for a tree entry (-1 for none): the help page to open.
  void HelpRequested(int entry, bool quick);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReleaseCurrent();
  void GiveBackRulesPanel();
  void Save();
  void Cancel();

  TPopMain& FMain;
  QWidget* FAutorespond;
  QWidget* FArea = nullptr;
  QVBoxLayout* FAreaLayout = nullptr;
  QWidget* FCurrentFrame = nullptr;  // a page made for the entry (not the panels)
  int FCurrentEntry = -1;
  QPointer<QWidget> FBorrowedRules;  // the rules panel while shown here
  QList<QTreeWidgetItem*> FItems;    // by entry number
  QList<int> FRefused;
};
