/*
 * Edits the rule list of FMain.Rules. The left list shows one line per rule, with a check box and
 * drag reordering; the right panel shows the selected rule's fields, its actions and a preview of
 * listed messages it matches. Each control signal goes through Edit, which writes the selected
 * TRuleItem, enables Save and Cancel, and refreshes the preview. FFilling is set while the code
 * itself changes controls, so those changes are not written back. FDetailLoaded keeps a rule that
 * is still loading from enabling Save. The enabled state of the Save button serves as the "rules
 * changed" flag; Save, Cancel and LeavePage end it through the store functions.
 */
#include "ui/rules/RulesEditor.h"
#include "ui/common/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/Language.h"
#include "present/RuleEditing.h"
#include "present/RulePreview.h"
#include "state/PopMain.h"
#include "store/RuleStore.h"
#include "ui/common/Icons.h"
#include "ui/common/ProgramPicker.h"

// ---- the rule list ----

TRuleList::TRuleList(TRulesEditor* editor) : QListWidget(editor), FEditor(editor) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  // The drag events below admit only drags that start in this list.
  setDragDropMode(QAbstractItemView::DragDrop);
  // The drop moves the rule itself; the view must not remove the dragged line.
  setDefaultDropAction(Qt::CopyAction);
  setAutoScroll(true);
}

void TRuleList::dragEnterEvent(QDragEnterEvent* event) {
  // Only lines of this list are accepted.
  if (event->source() == this)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TRuleList::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  // The base call draws the drop indicator and scrolls. The action is then forced back to Copy, so
  // the view never removes the dragged line as it would after a move.
  QListWidget::dragMoveEvent(event);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TRuleList::dropEvent(QDropEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  // The line under the mouse, or the last line when dropped below the lines.
  const QModelIndex index = indexAt(event->position().toPoint());
  // With five lines, a drop below the last one gives target 4. An empty list gives -1, which
  // DropRuleOn refuses.
  const int target = index.isValid() ? index.row() : count() - 1;
  event->setDropAction(Qt::CopyAction);
  // QListWidget's own drop handling is never called, so the lines change only through DropRuleOn.
  event->accept();
  FEditor->DropRuleOn(target);
}

void TRuleList::keyPressEvent(QKeyEvent* event) {
  // Only Delete without modifiers deletes; other keys, and Delete with a modifier, go to the list.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    FEditor->actRuleDeleteExecute();
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---- the editor ----

TRulesEditor::TRulesEditor(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("RulesEditor");
  // The widgets must exist before ConnectDetail wires them. ShowRules(false) fills the lines with
  // Save and Cancel disabled.
  CreateWidgets();
  ConnectDetail();
  FillRuleAccountChoice();
  ShowRules(false);
}

void TRulesEditor::CreateWidgets() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  panRulesTop = new QWidget(this);
  panRulesTop->setObjectName("panRulesTop");
  auto* top = new QVBoxLayout(panRulesTop);
  top->setContentsMargins(0, 0, 0, 0);
  RulesToolbar = new QToolBar("Rules", panRulesTop);
  RulesToolbar->setObjectName("RulesToolbar");
  RulesToolbar->setWindowTitle("Rules");
  RulesToolbar->setIconSize(QSize(16, 16));
  RulesToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto make = [this](QAction*& action, const char* name, const char* caption, Icons::TCommandIcon icon) {
    action = new QAction(Icons::CommandIcon(icon), caption, this);
    action->setObjectName(name);
    // Alt with the caption's letter runs the command while the editor is shown.
    action->setShortcut(QKeySequence::mnemonic(caption));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the editor itself, and not only to the toolbar, lets its shortcut work
    // wherever the focus is inside the editor.
    addAction(action);
    RulesToolbar->addAction(action);
  };
  make(actRuleAdd, "actRuleAdd", "&Add Rule", Icons::cmdNew);
  make(actRuleDelete, "actRuleDelete", "&Delete Rule", Icons::cmdDelete);
  make(actRulesImport, "actRulesImport", "&Import Rules", Icons::cmdPreview);
  connect(actRuleAdd, &QAction::triggered, this, &TRulesEditor::actRuleAddExecute);
  connect(actRuleDelete, &QAction::triggered, this, &TRulesEditor::actRuleDeleteExecute);
  connect(actRulesImport, &QAction::triggered, this, &TRulesEditor::actRulesImportExecute);
  top->addWidget(RulesToolbar);

  splRules = new QSplitter(Qt::Horizontal, panRulesTop);
  lstRules = new TRuleList(this);
  lstRules->setObjectName("lstRules");
  lstRules->setAccessibleName("Rules");
  splRules->addWidget(lstRules);

  panRuleDetail = new QWidget(splRules);
  panRuleDetail->setObjectName("panRuleDetail");
  auto* detail = new QVBoxLayout(panRuleDetail);
  detail->setContentsMargins(4, 0, 0, 0);

  grpRule = new QGroupBox("Rule", panRuleDetail);
  grpRule->setObjectName("grpRule");
  auto* form = new QFormLayout(grpRule);
  edRuleName = new QLineEdit(grpRule);
  edRuleName->setObjectName("edRuleName");
  auto* lblName = new QLabel("&Name", grpRule);
  lblName->setBuddy(edRuleName);
  form->addRow(lblName, edRuleName);
  chkRuleEnabled = new QCheckBox("&Enabled", grpRule);
  chkRuleEnabled->setObjectName("chkRuleEnabled");
  chkRuleNew = new QCheckBox("New Messages &Only", grpRule);
  chkRuleNew->setObjectName("chkRuleNew");
  auto* flags = new QHBoxLayout;
  flags->addWidget(chkRuleEnabled);
  flags->addWidget(chkRuleNew);
  flags->addStretch();
  form->addRow(flags);
  cmbRuleAccount = new QComboBox(grpRule);
  cmbRuleAccount->setObjectName("cmbRuleAccount");
  auto* lblAccount = new QLabel("Acco&unt", grpRule);
  lblAccount->setBuddy(cmbRuleAccount);
  form->addRow(lblAccount, cmbRuleAccount);
  cmbRuleArea = new QComboBox(grpRule);
  cmbRuleArea->setObjectName("cmbRuleArea");
  // The area combo's index is written to the rule as the RuleArea value. The compare combo's index
  // is read back as the RuleCompare value.
  for (const std::string& item : RuleAreaItems()) cmbRuleArea->addItem(Q(item));
  cmbRuleComp = new QComboBox(grpRule);
  cmbRuleComp->setObjectName("cmbRuleComp");
  cmbRuleComp->setAccessibleName("Comparison");
  for (const std::string& item : RuleCompareItems()) cmbRuleComp->addItem(Q(item));
  auto* criteria = new QHBoxLayout;
  criteria->addWidget(cmbRuleArea);
  criteria->addWidget(cmbRuleComp);
  auto* lblArea = new QLabel("&Criteria", grpRule);
  lblArea->setBuddy(cmbRuleArea);
  form->addRow(lblArea, criteria);
  edRuleText = new QLineEdit(grpRule);
  edRuleText->setObjectName("edRuleText");
  edRuleText->setAccessibleName("Text");
  // The empty label puts the text field under the criteria row.
  form->addRow(QString(), edRuleText);
  detail->addWidget(grpRule);

  grpActions = new QGroupBox("Actions", panRuleDetail);
  grpActions->setObjectName("grpActions");
  auto* grid = new QGridLayout(grpActions);
  auto check = [this](QCheckBox*& box, const char* name, const char* caption) {
    box = new QCheckBox(caption, grpActions);
    box->setObjectName(name);
  };
  check(chkRuleWav, "chkRuleWav", "Play different &wav");
  edRuleWav = new QLineEdit(grpActions);
  edRuleWav->setObjectName("edRuleWav");
  edRuleWav->setAccessibleName("Sound file");
  btnEdRuleWav = new QToolButton(grpActions);
  btnEdRuleWav->setObjectName("btnEdRuleWav");
  btnEdRuleWav->setText("...");
  btnEdRuleWav->setAccessibleName("Browse for a sound");
  btnRuleSoundTest = new QPushButton("Test", grpActions);
  btnRuleSoundTest->setObjectName("btnRuleSoundTest");
  btnRuleSoundTest->setToolTip("Test the sound file");
  btnRuleSoundTest->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  btnRuleSoundTest->setMinimumWidth(0);
  // The button is at most twice the width of "Test" plus 16 px: a 30 px text gives 76 px.
  btnRuleSoundTest->setMaximumWidth(btnRuleSoundTest->fontMetrics().horizontalAdvance("Test") * 2 + 16);
  check(chkRuleDelete, "chkRuleDelete", "Delete &from server");
  check(chkRuleIgnore, "chkRuleIgnore", "Igno&re (don't notify)");
  check(chkRuleEXE, "chkRuleEXE", "E&xecute File");
  edRuleEXE = new QLineEdit(grpActions);
  edRuleEXE->setObjectName("edRuleEXE");
  edRuleEXE->setAccessibleName("Program");
  btnEdRuleEXE = new QToolButton(grpActions);
  btnEdRuleEXE->setObjectName("btnEdRuleEXE");
  btnEdRuleEXE->setText("...");
  btnEdRuleEXE->setAccessibleName("Browse for a program");
  check(chkRuleImportant, "chkRuleImportant", "Important (&Balloon Pop-up)");
  check(chkRuleSpam, "chkRuleSpam", "&Mark as Spam");
  check(chkRuleProtect, "chkRuleProtect", "&Protect against auto-delete");
  check(chkRuleLog, "chkRuleLog", "&Log Rule");
  // The sound and program rows have their own columns: their edits take the width left.
  auto* wav = new QHBoxLayout;
  wav->addWidget(chkRuleWav);
  wav->addWidget(edRuleWav, 1);
  wav->addWidget(btnEdRuleWav);
  wav->addWidget(btnRuleSoundTest);
  grid->addLayout(wav, 0, 0, 1, 2);
  auto* exe = new QHBoxLayout;
  exe->addWidget(chkRuleEXE);
  exe->addWidget(edRuleEXE, 1);
  exe->addWidget(btnEdRuleEXE);
  grid->addLayout(exe, 1, 0, 1, 2);
  grid->addWidget(chkRuleDelete, 2, 0);
  grid->addWidget(chkRuleIgnore, 2, 1);
  grid->addWidget(chkRuleImportant, 3, 0);
  grid->addWidget(chkRuleSpam, 3, 1);
  grid->addWidget(chkRuleProtect, 4, 0);
  grid->addWidget(chkRuleLog, 4, 1);
  grid->setColumnStretch(1, 1);
  detail->addWidget(grpActions);

  lblRulePreview = new QLabel(panRuleDetail);
  lblRulePreview->setObjectName("lblRulePreview");
  lblRulePreview->setWordWrap(true);
  detail->addWidget(lblRulePreview);
  lvRulePreview = new QTreeWidget(panRuleDetail);
  lvRulePreview->setObjectName("lvRulePreview");
  lvRulePreview->setAccessibleName("Matching messages");
  lvRulePreview->setRootIsDecorated(false);
  lvRulePreview->setHeaderLabels({"Account", "From", "Subject"});
  lvRulePreview->header()->setStretchLastSection(true);
  lvRulePreview->setColumnWidth(0, 90);
  lvRulePreview->setColumnWidth(1, 140);
  detail->addWidget(lvRulePreview, 1);
  splRules->addWidget(panRuleDetail);
  splRules->setStretchFactor(0, 1);
  splRules->setStretchFactor(1, 3);
  // The splitter starts at 160 and 480 px, and later size changes are shared 1:3.
  splRules->setSizes({160, 480});
  top->addWidget(splRules, 1);
  outer->addWidget(panRulesTop, 1);

  auto* buttons = new QHBoxLayout;
  btnHelpRules = new QPushButton("&Help", this);
  btnHelpRules->setObjectName("btnHelpRules");
  btnSaveRules = new QPushButton("Save Rules", this);
  btnSaveRules->setObjectName("btnSaveRules");
  btnCancelRule = new QPushButton("Cancel", this);
  btnCancelRule->setObjectName("btnCancelRule");
  buttons->addWidget(btnHelpRules);
  buttons->addStretch(1);
  buttons->addWidget(btnSaveRules);
  buttons->addWidget(btnCancelRule);
  outer->addLayout(buttons);
  connect(btnHelpRules, &QPushButton::clicked, this, &TRulesEditor::HelpRequested);
  connect(btnSaveRules, &QPushButton::clicked, this, &TRulesEditor::btnSaveRulesClick);
  connect(btnCancelRule, &QPushButton::clicked, this, &TRulesEditor::btnCancelRuleClick);
  connect(btnEdRuleWav, &QToolButton::clicked, this, &TRulesEditor::btnEdRuleWavClick);
  connect(btnEdRuleEXE, &QToolButton::clicked, this, &TRulesEditor::btnEdRuleEXEClick);
  connect(btnRuleSoundTest, &QPushButton::clicked, this, &TRulesEditor::btnRuleSoundTestClick);
}

// Every detail control writes through here. It does nothing while FFilling is set or while no rule
// is selected; otherwise it applies the change, marks the rules changed and refreshes the preview.
template <typename F>
void TRulesEditor::Edit(F change) {
  if (FFilling) return;
  TRuleItem* rule = Selected();
  if (!rule) return;
  change(*rule);
  MarkRulesChanged();
  UpdatePreview();
}

void TRulesEditor::ConnectDetail() {
  connect(lstRules, &QListWidget::currentRowChanged, this, [this](int row) {
    // SelectRule sets FFilling and loads the detail itself afterwards, so it is not loaded twice.
    if (!FFilling) ShowRuleDetail(row);
  });
  // Ticking a line's box enables or disables its rule.
  connect(lstRules, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (FFilling) return;
    const int index = lstRules->row(item);
    // Skips lines that have no rule at the same index.
    if (index < 0 || index >= FMain.Rules.Count()) return;
    const bool enabled = item->checkState() == Qt::Checked;
    // Nothing changes when the line's box already matches the rule.
    if (FMain.Rules.Items(index).Enabled == enabled) return;
    FMain.Rules.Items(index).Enabled = enabled;
    // The detail box follows the line. FFilling stops its toggled handler from writing the rule
    // again and setting the line back.
    if (index == SelectedRule()) {
      FFilling = true;
      chkRuleEnabled->setChecked(enabled);
      FFilling = false;
    }
    // Set so MarkRulesChanged takes effect even when no rule's detail is loaded.
    FDetailLoaded = true;
    MarkRulesChanged();
  });
  connect(edRuleName, &QLineEdit::textEdited, this, [this](const QString& text) {
    Edit([&](TRuleItem& r) { r.Name = S(text); });
    // textEdited fires only for typing, so loading a name does not rename the line through this
    // path.
    if (!FFilling) SetLineText(SelectedRule());
  });
  connect(chkRuleEnabled, &QCheckBox::toggled, this, [this](bool on) {
    Edit([&](TRuleItem& r) { r.Enabled = on; });
    // FFilling keeps the itemChanged handler from acting on this check-state change.
    if (FFilling || SelectedRule() < 0) return;
    FFilling = true;
    lstRules->item(SelectedRule())->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
  });
  connect(cmbRuleAccount, &QComboBox::currentIndexChanged, this, [this](int item) {
    // Index -1 comes from a cleared combo and is skipped. The combo index is stored as Account as
    // it stands.
    if (item >= 0) Edit([&](TRuleItem& r) { r.Account = item; });
  });
  connect(chkRuleNew, &QCheckBox::toggled, this,
          [this](bool on) { Edit([&](TRuleItem& r) { r.NewOnly = on; }); });
  connect(cmbRuleArea, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (item >= 0) Edit([&](TRuleItem& r) { r.Area = static_cast<RuleArea>(item); });
  });
  connect(cmbRuleComp, &QComboBox::currentIndexChanged, this, [this](int item) {
    Edit([&](TRuleItem& r) { SetRuleCompare(r, item); });
    // Shows the text field disabled and cleared when the comparison is "Empty".
    if (!FFilling) ShowCompareEffect();
  });
  connect(edRuleText, &QLineEdit::textChanged, this,
          [this](const QString& text) { Edit([&](TRuleItem& r) { r.Text = S(text); }); });
  // The path field is cleared under FFilling, so the rule's sound stays as SetRuleSoundChecked set
  // it. The field and its buttons then show or hide with the box.
  connect(chkRuleWav, &QCheckBox::toggled, this, [this](bool on) {
    Edit([&](TRuleItem& r) { SetRuleSoundChecked(r, on); });
    if (FFilling) return;
    const bool was = FFilling;
    FFilling = true;
    edRuleWav->clear();
    FFilling = was;
    ShowSoundAndProgram();
  });
  connect(edRuleWav, &QLineEdit::textChanged, this,
          [this](const QString& text) { Edit([&](TRuleItem& r) { r.Wav = S(text); }); });
  // Works like the sound box: the program field is cleared without writing the rule's EXE, and its
  // controls follow the box.
  connect(chkRuleEXE, &QCheckBox::toggled, this, [this](bool on) {
    Edit([&](TRuleItem& r) { SetRuleProgramChecked(r, on); });
    if (FFilling) return;
    FFilling = true;
    edRuleEXE->clear();
    FFilling = false;
    ShowSoundAndProgram();
  });
  connect(edRuleEXE, &QLineEdit::textChanged, this,
          [this](const QString& text) { Edit([&](TRuleItem& r) { r.EXE = S(text); }); });
  // These six boxes each map straight to one bool member of the rule.
  const std::pair<QCheckBox*, bool TRuleItem::*> flags[] = {
      {chkRuleDelete, &TRuleItem::Delete},       {chkRuleIgnore, &TRuleItem::Ignore},
      {chkRuleImportant, &TRuleItem::Important}, {chkRuleSpam, &TRuleItem::Spam},
      {chkRuleProtect, &TRuleItem::Protect},     {chkRuleLog, &TRuleItem::Log}};
  for (const auto& [box, field] : flags) {
    // Copied into a plain variable because a lambda can capture a structured binding only from
    // C++20 on.
    auto member = field;
    connect(box, &QCheckBox::toggled, this,
            [this, member](bool on) { Edit([&](TRuleItem& r) { r.*member = on; }); });
  }
}

TRuleItem* TRulesEditor::Selected() {
  const int index = SelectedRule();
  // nullptr when no line is current, or when the line has no rule at its index.
  return index >= 0 && index < FMain.Rules.Count() ? &FMain.Rules.Items(index) : nullptr;
}

int TRulesEditor::SelectedRule() const {
  // The current line: a mouse press makes a line current before it selects it.
  const int row = lstRules->currentRow();
  return row >= 0 && row < lstRules->count() ? row : -1;
}

void TRulesEditor::SetLineText(int index) {
  if (index < 0 || index >= lstRules->count() || index >= FMain.Rules.Count()) return;
  // The earlier FFilling is restored, so this can run inside a larger fill without ending it
  // early.
  const bool was = FFilling;
  FFilling = true;
  lstRules->item(index)->setText(Q(FMain.Rules.Items(index).Name));
  FFilling = was;
}

void TRulesEditor::ShowRules(bool canSave) {
  // The index is read before clear(), which resets the current row.
  const int selected = SelectedRule();
  FFilling = true;
  lstRules->clear();
  const int n = std::min(FMain.Rules.Count(), FMain.Rules.Count());
  for (int i = 0; i < n; ++i) {
    const TRuleItem& rule = FMain.Rules.Items(i);
    auto* item = new QListWidgetItem(Q(rule.Name), lstRules);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setCheckState(rule.Enabled ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
  // Save and Cancel both take canSave: false after a load or a save, true after an import.
  btnSaveRules->setEnabled(canSave);
  btnCancelRule->setEnabled(canSave);
  if (selected >= 0 && selected < n)
    SelectRule(selected);
  else
    ShowRuleDetail(-1);
}

void TRulesEditor::SelectRule(int index) {
  FFilling = true;
  if (index >= 0 && index < lstRules->count()) {
    // While FFilling is set, currentRowChanged loads nothing; the detail is loaded once, below.
    lstRules->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    lstRules->setCurrentRow(-1);
    lstRules->clearSelection();
  }
  FFilling = false;
  ShowRuleDetail(index >= 0 && index < lstRules->count() ? index : -1);
}

void TRulesEditor::ShowRuleDetail(int index) {
  // For no rule or an index out of range, the panel is hidden, Delete is disabled and the preview
  // is cleared. FDetailLoaded stays as it was.
  if (index < 0 || index >= FMain.Rules.Count()) {
    actRuleDelete->setEnabled(false);
    panRuleDetail->setVisible(false);
    lvRulePreview->clear();
    return;
  }
  // During loading, FFilling blocks Edit and a false FDetailLoaded blocks MarkRulesChanged, so
  // showing a rule never enables Save.
  FDetailLoaded = false;
  FFilling = true;
  panRuleDetail->setVisible(true);
  actRuleDelete->setEnabled(true);
  const TRuleItem& r = FMain.Rules.Items(index);
  edRuleName->setText(Q(r.Name));
  chkRuleEnabled->setChecked(r.Enabled);
  // The last combo index is the upper bound given to RuleAccountItem.
  cmbRuleAccount->setCurrentIndex(RuleAccountItem(r.Account, cmbRuleAccount->count() - 1));
  chkRuleNew->setChecked(r.NewOnly);
  cmbRuleArea->setCurrentIndex(RuleAreaItem(r.Area));
  // A compare value beyond the combo's items shows as no choice (-1).
  cmbRuleComp->setCurrentIndex(
      static_cast<int>(r.Compare) < cmbRuleComp->count() ? static_cast<int>(r.Compare) : -1);
  ShowCompareEffect();
  edRuleText->setText(Q(r.Text));
  // Each action box is ticked exactly when its path is not empty.
  chkRuleWav->setChecked(!r.Wav.empty());
  edRuleWav->setText(Q(r.Wav));
  chkRuleDelete->setChecked(r.Delete);
  chkRuleIgnore->setChecked(r.Ignore);
  chkRuleEXE->setChecked(!r.EXE.empty());
  edRuleEXE->setText(Q(r.EXE));
  chkRuleImportant->setChecked(r.Important);
  chkRuleSpam->setChecked(r.Spam);
  chkRuleProtect->setChecked(r.Protect);
  chkRuleLog->setChecked(r.Log);
  // Visibility follows the boxes just set.
  ShowSoundAndProgram();
  FFilling = false;
  FDetailLoaded = true;
  // The preview is built only after the flags are cleared.
  UpdatePreview();
}

void TRulesEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Item texts are translated again on each show, so a changed language appears the next time the
  // page is shown. The indexes, and so the stored values, do not change.
  for (int i = 0; i < cmbRuleArea->count(); ++i) cmbRuleArea->setItemText(i, Tr(RuleAreaItems()[i]));
  for (int i = 0; i < cmbRuleComp->count(); ++i) cmbRuleComp->setItemText(i, Tr(RuleCompareItems()[i]));
  if (cmbRuleAccount->count() > 0) cmbRuleAccount->setItemText(0, Tr("All Accounts"));
}

void TRulesEditor::ShowCompareEffect() {
  // "Empty" tests for an empty area: there is no text to give.
  const bool empty = cmbRuleComp->currentIndex() == static_cast<int>(RuleCompare::Empty);
  if (empty) {
    const bool was = FFilling;
    FFilling = true;
    edRuleText->clear();
    FFilling = was;
  }
  edRuleText->setEnabled(!empty);
  edRuleText->setBackgroundRole(empty ? QPalette::Button : QPalette::Base);
}

void TRulesEditor::ShowSoundAndProgram() {
  const bool wav = chkRuleWav->isChecked();
  edRuleWav->setVisible(wav);
  btnEdRuleWav->setVisible(wav);
  btnRuleSoundTest->setVisible(wav);
  const bool exe = chkRuleEXE->isChecked();
  edRuleEXE->setVisible(exe);
  btnEdRuleEXE->setVisible(exe);
}

void TRulesEditor::MarkRulesChanged() {
  // Before a rule's detail has finished loading, Save and Cancel are left as they are.
  if (!FDetailLoaded) return;
  btnSaveRules->setEnabled(true);
  btnCancelRule->setEnabled(true);
}

// Cancel is always enabled together with Save, so Save alone tells whether there are changes.
bool TRulesEditor::RulesChanged() const { return btnSaveRules->isEnabled(); }

void TRulesEditor::FillRuleAccountChoice() {
  const bool was = FFilling;
  FFilling = true;
  cmbRuleAccount->clear();
  for (const std::string& item : RuleAccountChoice(FMain, Translate)) cmbRuleAccount->addItem(Q(item));
  const TRuleItem* rule = Selected();
  // The selected rule's account is shown again, or no choice when no rule is selected. FFilling
  // keeps the index change from being written as Account.
  cmbRuleAccount->setCurrentIndex(rule ? RuleAccountItem(rule->Account, cmbRuleAccount->count() - 1) : -1);
  FFilling = was;
  UpdatePreview();
}

void TRulesEditor::UpdatePreview() {
  lvRulePreview->clear();
  const TRuleItem* rule = Selected();
  if (!rule) {
    lblRulePreview->clear();
    return;
  }
  const TRulePreview preview = PreviewRule(FMain, *rule);
  // A rule on the body cannot be matched against the list, so only the notice is shown and the
  // list stays empty.
  if (preview.BodyUnknown) {
    lblRulePreview->setText(
        Tr("The message list does not hold message bodies: a rule on the body cannot be previewed."));
    return;
  }
  for (const TRulePreviewRow& row : preview.Rows)
    new QTreeWidgetItem(lvRulePreview, {Q(row.AccountName), Q(row.From), Q(row.Subject)});
  // With three matching rows, the text ends in "3".
  lblRulePreview->setText(Tr("Listed messages this rule matches:") + " " +
                          QString::number(preview.Rows.size()));
}

// ---- commands ----

void TRulesEditor::actRuleAddExecute() {
  const int index = AddRule(FMain, Translate);
  // The new line is added under FFilling, so setCheckState does not reach the itemChanged handler.
  FFilling = true;
  auto* item = new QListWidgetItem(Q(FMain.Rules.Items(index).Name), lstRules);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
  item->setCheckState(Qt::Checked);
  FFilling = false;
  SelectRule(index);
  // The name is focused and selected, so typing replaces it at once.
  edRuleName->setFocus();
  edRuleName->selectAll();
  // Set so that MarkRulesChanged enables Save and Cancel for the new rule.
  FDetailLoaded = true;
  MarkRulesChanged();
}

void TRulesEditor::actRuleDeleteExecute() {
  const int index = SelectedRule();
  if (index < 0 || index >= FMain.Rules.Count()) {
    // Reached, for example, by pressing Delete on an empty list.
    FMain.UI.ShowMessageDlg(Translate("No rule selected"), TMsgDlgType::Error, mbOK);
    return;
  }
  const std::string text =
      Translate("Delete Rule:") + " " + FMain.Rules.Items(index).Name + "\r\n" + Translate("Are you sure?");
  if (FMain.UI.ShowMessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes) DeleteRuleAt(index);
  btnSaveRules->setEnabled(true);
  btnCancelRule->setEnabled(true);
}

void TRulesEditor::DeleteRuleAt(int index) {
  if (index < 0 || index >= FMain.Rules.Count()) return;
  // The leading :: calls the free function, which returns the index to select next.
  const int next = ::DeleteRuleAt(FMain, index);
  FFilling = true;
  // takeItem removes the line from the list, and delete frees it. FFilling keeps signals from the
  // removal from acting.
  delete lstRules->takeItem(index);
  FFilling = false;
  SelectRule(next);
}

bool TRulesEditor::DropRuleOn(int target) {
  const int from = SelectedRule();
  // Refuses when no rule is selected, on a drop onto its own line, while FBusy is set, or while
  // any override cursor is already active.
  if (from < 0 || target < 0 || target == from || FBusy || QApplication::overrideCursor()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool moved = MoveRule(FMain, from, target);
  if (moved) {
    FFilling = true;
    // The line moves only when MoveRule reports a move, so list and store keep the same order. For
    // example, from 0 to 2: takeItem(0), then insertItem(2).
    QListWidgetItem* item = lstRules->takeItem(from);
    lstRules->insertItem(target, item);
    FFilling = false;
    SelectRule(target);
    FDetailLoaded = true;
    MarkRulesChanged();
  }
  // The cursor is restored whether or not the rule moved.
  QApplication::restoreOverrideCursor();
  return moved;
}

void TRulesEditor::actRulesImportExecute() {
  // The '&' is removed so the dialog title has no mnemonic marker.
  const QString file = QFileDialog::getOpenFileName(this, Tr("&Import Rules").remove('&'),
                                                    Q(FMain.Paths.DataFolder), Tr("INI Files") + " (*.ini)");
  if (!file.isEmpty()) ImportFile(file);
}

int TRulesEditor::ImportFile(const QString& file) {
  // ImportRules rebuilds the lines (Save enabled) through ShowRules when it added rules.
  return ImportRules(FMain, S(file));
}

void TRulesEditor::btnSaveRulesClick() {
  // SaveRules rebuilds the list through ShowRules(false) when it succeeds.
  SaveRules(FMain);
}

void TRulesEditor::btnCancelRuleClick() {
  // Reloads the stored rules and then clears the selection, which hides the detail.
  LoadRules(FMain);
  SelectRule(-1);
}

void TRulesEditor::btnEdRuleWavClick() {
  QString folder = QFileInfo(edRuleWav->text()).absolutePath();
  // When the field is empty or its folder does not exist, the browser opens in the program's
  // "Sounds" folder.
  if (edRuleWav->text().isEmpty() || !QDir(folder).exists()) folder = Q(FMain.Paths.ProgramFolder) + "Sounds";
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), folder, Tr("WAV files") + " (*.wav *.WAV)");
  // A cancelled dialog leaves the field as it was. Setting the text fires textChanged, which
  // writes the rule's Wav through Edit.
  if (!file.isEmpty()) edRuleWav->setText(file);
}

// The field takes whatever PickProgram returns.
void TRulesEditor::btnEdRuleEXEClick() { edRuleEXE->setText(PickProgram(this, edRuleEXE->text())); }

void TRulesEditor::btnRuleSoundTestClick() { FMain.UI.PlaySoundFile(S(edRuleWav->text())); }

void TRulesEditor::LeavePage() {
  // Without changes, leaving the page asks nothing.
  if (!RulesChanged()) return;
  const auto answer = QMessageBox::question(this, "Rules Changed", "Rules have been changed. Save?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  // Yes saves the rules; No reloads the stored rules, so the edits are lost. Yes is the default
  // button.
  if (answer == QMessageBox::Yes)
    btnSaveRulesClick();
  else
    btnCancelRuleClick();
}
