#pragma once
// The rule editor: the panel panRulesTop (its tool bar "Rules", the check list of the
// rules lstRules, a splitter and the rule detail panRuleDetail with the live preview of
// the messages the selected rule matches) and the buttons "&Help", "Save Rules" and
// "Cancel" below. One panel: the rules page holds it, and the options area may borrow
// it (TRulesPage::TakeBack puts it home again). Edits go straight into the rules of
// TPopMain; "Save Rules" writes them, "Cancel" reads them again.
#include <QListWidget>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TPopMain;
class TRulesEditor;
struct TRuleItem;

// The rule list: a check list whose lines are dragged to reorder the rules.
class TRuleList : public QListWidget {
  Q_OBJECT
 public:
  explicit TRuleList(TRulesEditor* editor);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TRulesEditor* FEditor;
};

class TRulesEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TRulesEditor(TPopMain& main, QWidget* parent = nullptr);

  // ---- widgets ----
  QWidget* panRulesTop = nullptr;
  QToolBar* RulesToolbar = nullptr;
  TRuleList* lstRules = nullptr;
  QSplitter* splRules = nullptr;
  QWidget* panRuleDetail = nullptr;
  QGroupBox* grpRule = nullptr;
  QGroupBox* grpActions = nullptr;
  QLineEdit* edRuleName = nullptr;
  QCheckBox* chkRuleEnabled = nullptr;
  QComboBox* cmbRuleAccount = nullptr;
  QCheckBox* chkRuleNew = nullptr;
  QComboBox* cmbRuleArea = nullptr;
  QComboBox* cmbRuleComp = nullptr;
  QLineEdit* edRuleText = nullptr;
  QCheckBox* chkRuleWav = nullptr;
  QLineEdit* edRuleWav = nullptr;
  QToolButton* btnEdRuleWav = nullptr;
  QPushButton* btnRuleSoundTest = nullptr;
  QCheckBox* chkRuleDelete = nullptr;
  QCheckBox* chkRuleIgnore = nullptr;
  QCheckBox* chkRuleEXE = nullptr;
  QLineEdit* edRuleEXE = nullptr;
  QToolButton* btnEdRuleEXE = nullptr;
  QCheckBox* chkRuleImportant = nullptr;
  QCheckBox* chkRuleSpam = nullptr;
  QCheckBox* chkRuleProtect = nullptr;
  QCheckBox* chkRuleLog = nullptr;
  QLabel* lblRulePreview = nullptr;
  QTreeWidget* lvRulePreview = nullptr;
  QPushButton* btnHelpRules = nullptr;
  QPushButton* btnSaveRules = nullptr;
  QPushButton* btnCancelRule = nullptr;
  QAction* actRuleAdd = nullptr;
  QAction* actRuleDelete = nullptr;
  QAction* actRulesImport = nullptr;

  // The lines again from Rules, keeping the selection while it is still a rule;
  // canSave enables "Save Rules" and "Cancel", otherwise they are disabled.
  void ShowRules(bool canSave);
  // Shows rule index in the detail (-1: nothing selected, the detail hidden).
  void ShowRuleDetail(int index);
  // Selects line index and shows its rule.
  void SelectRule(int index);
  int SelectedRule() const;
  // Enables "Save Rules" and "Cancel" when the change came from the user.
  void MarkRulesChanged();
  bool RulesChanged() const;
  bool RuleDetailLoaded() const { return FDetailLoaded; }
  // Removes rule index and its line, selecting the next one.
  void DeleteRuleAt(int index);
  // Moves the selected rule to line target (a drop on the list); false when nothing moved.
  bool DropRuleOn(int target);
  // The account choice: "All Accounts", then the account names.
  void FillRuleAccountChoice();
  // Refills the preview of the selected rule from the messages now listed.
  void UpdatePreview();
  // Leaving the page with unsaved edits: save them or read the file again.
  void LeavePage();
  // The options changed: the area choice offers "Body" while bodies are retrieved.
  void OptionsApplied();
  // Refuses drops while the busy cursor is shown.
  void SetBusy(bool busy) { FBusy = busy; }
  bool Busy() const { return FBusy; }

  // The handlers of the commands and buttons.
  void actRuleAddExecute();
  void actRuleDeleteExecute();
  void actRulesImportExecute();
  // Appends the rules of an INI file (the import without its file dialog); how many.
  int ImportFile(const QString& file);
  void btnSaveRulesClick();
  void btnCancelRuleClick();
  void btnEdRuleWavClick();
  void btnEdRuleEXEClick();
  void btnRuleSoundTestClick();

 signals:
  void HelpRequested();

 protected:
  // The choices' items are not reached by the window's translation: they follow the
  // active language each time the editor is shown.
  void showEvent(QShowEvent* event) override;

 private:
  void CreateWidgets();
  void ConnectDetail();
  TRuleItem* Selected();
  // Writes a control's change into the selected rule (when there is one) and marks the change.
  template <typename F>
  void Edit(F change);
  void ShowCompareEffect();
  void ShowSoundAndProgram();
  // Adds or removes the area choice's "Body" item (see RuleAreaOffersBody).
  void SyncAreaChoice(const TRuleItem* shown);
  void SetLineText(int index);

  TPopMain& FMain;
  bool FDetailLoaded = false;
  bool FFilling = false;  // the list or the detail is being filled: no edits
  bool FBusy = false;
};
