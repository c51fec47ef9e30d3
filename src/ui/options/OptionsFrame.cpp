/*
 * Builds one options page from its entry's control table and keeps it in step with Settings. Build
 * lays the controls out in rows, or in a grid for the mouse and hot-key entries. MakeControl
 * creates each control and records it by name in FControls, and for a ticked number it records the
 * number field in FFields. LoadControls fills the controls from Settings while FFrameLoading is
 * set, so the change signals fired by filling store nothing. After that, each edit runs
 * ControlChanged, which first lets dependent controls follow their enabling boxes, then writes
 * every control back to Settings and emits Changed.
 */
#include "ui/options/OptionsFrame.h"
#include "ui/common/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Actions.h"
#include "base/TextUtils.h"
#include "commands/MailClient.h"
#include "model/Language.h"
#include "platform/MailPrograms.h"
#include "state/PopMain.h"
#include "ui/common/LanguageUi.h"
#include "ui/options/HotKeyEdit.h"

// Until something assigns it, the Hot-Keys page says this desktop has no system-wide hot keys and
// disables its key fields.
std::function<bool()> TframeOptions::HotKeysAvailable = [] { return false; };

namespace {
// Hints are written with CR LF line breaks.
QString HintText(const std::string& hint) { return Q(hint).replace("\r\n", "\n"); }

// The name a screen reader reads for a field without a label of its own: its caption,
// with its unit, or else its key in words ("DontCheckStart" is "Dont Check Start").
QString ReadableName(const std::string& caption, const std::string& unit, const std::string& key) {
  // Example: caption "&Interval:" with unit "minutes" gives "Interval (minutes)"; the mnemonic
  // ampersand and the trailing colon are dropped.
  QString name = Q(Translate(caption)).remove('&').trimmed();
  if (name.endsWith(':')) name.chop(1);
  if (name.isEmpty()) {  // a unit after a bare field joins two fields ("and"): not part of it
    for (const QChar c : Q(key)) {
      // A space goes before each capital letter except the first and except one that already
      // follows a space.
      if (c.isUpper() && !name.isEmpty() && !name.endsWith(' ')) name += ' ';
      name += c;
    }
    return name;
  }
  if (!unit.empty()) name += " (" + Q(Translate(unit)).remove('&').trimmed() + ")";
  return name;
}
}  // namespace

QIcon ProgramIcon(const std::string& command) {
  // An empty command has no icon. A desktop mail program with the same command line and an icon
  // wins; an absolute icon path is loaded as a file, anything else as a theme icon name.
  if (command.empty()) return QIcon();
  for (const TMailProgram& p : DesktopMailPrograms())
    if (p.Command == command && !p.Icon.empty())
      return QFileInfo(Q(p.Icon)).isAbsolute() ? QIcon(Q(p.Icon)) : QIcon::fromTheme(Q(p.Icon));
  // The first word of the command line is the program.
  QString file = Q(SplitCommandLine(command).Program);
  if (file.isEmpty()) return QIcon();
  // A bare program name is looked up on the search path; a name not found there, or a path that
  // does not exist, gives no icon.
  if (!file.contains('/')) file = QStandardPaths::findExecutable(file);
  if (file.isEmpty() || !QFileInfo::exists(file)) return QIcon();
  return QFileIconProvider().icon(QFileInfo(file));
}

TframeOptions::TframeOptions(TPopMain& main, int entry, QWidget* parent)
    : QWidget(parent), FMain(main), FEntry(entry), FTable(OptionControlsOf(entry)) {
  setObjectName(OptionTreeEntry(entry).Page);
  // Loading is flagged while the controls are built and translated, so the signals they fire
  // meanwhile store nothing; LoadControls sets and clears the flag itself.
  FFrameLoading = true;
  Build();
  TranslateFrame(this);
  FFrameLoading = false;
  LoadControls();
}

// Only the number field of a ticked number is held in FFields; for any other control, or a name
// FindOptionControl does not know, this is null.
QLineEdit* TframeOptions::Field(const std::string& name) const {
  const TOptionControl* c = FindOptionControl(name);
  return c ? FFields.value(Q(c->Name)) : nullptr;
}

QWidget* TframeOptions::MakeControl(const TOptionControl& c, QWidget* parent, QHBoxLayout* row) {
  using K = TOptionKind;
  QWidget* w = nullptr;
  // Adds a caption or unit label to the row, in front of or after the control depending on when it
  // is called; an empty text adds nothing.
  auto label = [&](const std::string& text) -> QLabel* {
    if (text.empty()) return nullptr;
    auto* l = new QLabel(Q(text), parent);
    row->addWidget(l);
    return l;
  };
  QLabel* before = nullptr;
  // Check boxes carry their caption themselves; every other kind gets a label in front, which
  // becomes its buddy.
  if (c.Kind != K::Check && c.Kind != K::CheckedNumber) before = label(c.Caption);
  switch (c.Kind) {
    case K::Check: {
      auto* box = new QCheckBox(Q(c.Caption), parent);
      connect(box, &QCheckBox::toggled, this, [this] { ControlChanged(); });
      w = box;
      break;
    }
    case K::CheckedNumber: {
      auto* box = new QCheckBox(Q(c.Caption), parent);
      auto* field = new QLineEdit(parent);
      field->setObjectName(Q("ed" + c.Key));
      field->setMaximumWidth(60);
      field->setToolTip(HintText(c.Key == "TopLines" ? "Number of message lines to preview." : c.Hint));
      // Named after its box and its unit ("Preview Top Lines (lines)"), for screen readers.
      field->setAccessibleName(ReadableName(c.Caption, c.Unit, c.Key));
      FFields.insert(Q(c.Name), field);
      // Ticking fills the field with its usual number; unticking empties it.
      connect(box, &QCheckBox::toggled, this, [this, field, fill = Q(c.Fill)](bool on) {
        // While loading, LoadControls sets the field's text itself, so the usual number is not put
        // in.
        if (!FFrameLoading) field->setText(on ? fill : QString());
        field->setEnabled(on);
        ControlChanged();
      });
      connect(field, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
      row->addWidget(box);
      row->addWidget(field);
      w = box;
      break;
    }
    case K::Number:
    case K::Text:
    case K::Password: {
      auto* edit = new QLineEdit(parent);
      if (c.Kind == K::Password) edit->setEchoMode(QLineEdit::Password);
      if (c.Kind == K::Number) edit->setMaximumWidth(60);
      connect(edit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
      w = edit;
      break;
    }
    case K::Spin: {
      auto* spin = new QSpinBox(parent);
      spin->setRange(c.Min, c.Max);
      connect(spin, &QSpinBox::valueChanged, this, [this] { ControlChanged(); });
      w = spin;
      break;
    }
    case K::Program: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setMinimumWidth(60);
      combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      // A chosen mail program puts its command line into the field.
      connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        // The item data holds the program's command line; an item without one leaves the text
        // alone.
        const QString command = combo->itemData(index).toString();
        if (!command.isEmpty()) combo->setEditText(command);
      });
      connect(combo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // The Test button shows the icon of the program typed. Build creates btnTest after this
        // control, so it is still null while the combo is being created.
        if (btnTest) btnTest->setIcon(ProgramIcon(text.toStdString()));
        ControlChanged();
      });
      w = combo;
      break;
    }
    case K::SoundFile: {
      auto* edit = new QLineEdit(parent);
      edit->setMinimumWidth(60);
      edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      connect(edit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
      w = edit;
      break;
    }
    case K::Choice:
    case K::Action:
    case K::Language: {
      auto* combo = new QComboBox(parent);
      // Entries are translated when filled; the walk must not translate them again.
      KeepUntranslated(combo);
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
      w = combo;
      break;
    }
    case K::Time: {
      auto* time = new QTimeEdit(parent);
      time->setDisplayFormat("HH:mm");
      connect(time, &QTimeEdit::timeChanged, this, [this] { ControlChanged(); });
      w = time;
      break;
    }
    case K::HotKey: {
      auto* edit = new THotKeyEdit(parent);
      KeepUntranslated(edit);
      connect(edit, &THotKeyEdit::ValueChanged, this, [this] { ControlChanged(); });
      w = edit;
      break;
    }
  }
  w->setObjectName(Q(c.Name));
  if (!c.Hint.empty() && c.Name != "chkShowViewed") w->setToolTip(HintText(c.Hint));
  // Fields without a label of their own are named for screen readers.
  if (c.Kind == K::HotKey)
    w->setAccessibleName(Q("Hot-Key " + c.Key.substr(6)));
  else if (c.Kind == K::Action && c.Caption.empty())
    w->setAccessibleName(ReadableName(c.Caption, c.Unit, c.Key));
  else if (!before && c.Kind != K::Check && c.Kind != K::CheckedNumber)
    w->setAccessibleName(ReadableName(c.Caption, c.Unit, c.Key));
  if (before) {
    // The buddy lets the label's mnemonic move focus to the control, and FollowEnabling finds the
    // label through it to grey it with the control.
    before->setBuddy(w);
    before->setToolTip(w->toolTip());
  }
  // The file and program fields take the row's free width.
  if (c.Kind != K::CheckedNumber) row->addWidget(w, c.Kind == K::Program || c.Kind == K::SoundFile ? 4 : 0);
  // LoadControls, StoreControls and FollowEnabling find each control here by its table name.
  FControls.insert(Q(c.Name), w);
  if (!c.Unit.empty()) label(c.Unit);
  return w;
}

void TframeOptions::Build() {
  auto* outer = new QVBoxLayout(this);
  // These two pages use a grid. The mouse page puts captions in a right-aligned first column. The
  // hot-key page puts the action list in column 0 and the key field in column 1 of the same row.
  if (FEntry == oeMouse || FEntry == oeHotKeys) {
    // Labels right-aligned to one edge; lists beside them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    int r = 0;
    if (FEntry == oeMouse) {
      grid->addWidget(new QLabel("Mouse Action:", this), r++, 1);
    } else {
      grid->addWidget(new QLabel("Action:", this), r, 0);
      grid->addWidget(new QLabel("Hot-Key:", this), r++, 1);
    }
    for (size_t i = 0; i < FTable.size(); ++i) {
      const TOptionControl& c = *FTable[i];
      auto* holder = new QWidget(this);
      auto* h = new QHBoxLayout(holder);
      h->setContentsMargins(0, 0, 0, 0);
      if (FEntry == oeMouse) {
        auto* l = new QLabel(Q(c.Caption), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, 0);
        // A copy with its caption cleared, so MakeControl adds no label of its own.
        TOptionControl unlabelled = c;  // the label is the grid's first column
        unlabelled.Caption.clear();
        MakeControl(unlabelled, holder, h);
        grid->addWidget(holder, r++, 1);
      } else {
        MakeControl(c, holder, h);
        const bool key = c.Kind == TOptionKind::HotKey;
        // The row advances only after a hot-key field, so the table must list each action before
        // its hot key: action at (1, 0), hot key at (1, 1), next action at (2, 0).
        grid->addWidget(holder, key ? r++ : r, key ? 1 : 0);
      }
    }
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);
    if (FEntry == oeHotKeys) {
      FHotKeyNote = new QLabel(this);
      FHotKeyNote->setObjectName("lblHotKeyNote");
      FHotKeyNote->setWordWrap(true);
      outer->addWidget(FHotKeyNote);
      // An unset HotKeysAvailable counts as unavailable; then only the hot-key fields are
      // disabled, while the action lists stay editable.
      const bool available = HotKeysAvailable && HotKeysAvailable();
      FHotKeyNote->setText(available ? "The new hot keys take effect when the options are saved."
                                     : "This desktop does not offer system-wide hot keys.");
      for (const TOptionControl* c : FTable)
        if (c->Kind == TOptionKind::HotKey) FControls.value(Q(c->Name))->setEnabled(available);
    }
    outer->addStretch(1);
    return;
  }
  QHBoxLayout* row = nullptr;
  QWidget* rowWidget = nullptr;
  // A row with a path or a command gives its field the whole width: no stretch after it.
  bool fileRow = false;
  for (const TOptionControl* c : FTable) {
    // A control without a caption that depends on a box joins the current row, so box, field and
    // unit read as one line; any other control starts a new row.
    const bool join = !c->EnabledBy.empty() && c->Caption.empty() && row;
    if (!join) {
      // A finished row that is not a file row gets a stretch that pushes its controls left.
      if (row && !fileRow) row->addStretch(1);
      fileRow = c->Kind == TOptionKind::Program || c->Kind == TOptionKind::SoundFile;
      rowWidget = new QWidget(this);
      row = new QHBoxLayout(rowWidget);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(4);
      outer->addWidget(rowWidget);
    }
    MakeControl(*c, rowWidget, row);
    // A hidden control hides its whole row, including the controls joined to it.
    if (!c->Visible) rowWidget->setVisible(false);
    if (c->Kind == TOptionKind::Spin) {
      // The row holding the interval spin box; FollowEnabling shows it only while chkTimerAccount
      // is unticked.
      FIntervalRow = rowWidget;
      btnNever = new QPushButton("Ne&ver", rowWidget);
      btnNever->setObjectName("btnNever");
      row->addWidget(btnNever);
      connect(btnNever, &QPushButton::clicked, this,
              [this, c] { static_cast<QSpinBox*>(FControls.value(Q(c->Name)))->setValue(0); });
    }
    if (c->Kind == TOptionKind::Program) {
      btnEdProgram = new QToolButton(rowWidget);
      btnEdProgram->setObjectName("btnEdProgram");
      btnEdProgram->setText("...");
      btnTest = new QPushButton("Test", rowWidget);
      btnTest->setObjectName("btnTest");
      btnTest->setToolTip("Test to run the e-mail program");
      row->addWidget(btnEdProgram);
      row->addWidget(btnTest);
      connect(btnEdProgram, &QToolButton::clicked, this, &TframeOptions::BrowseProgram);
      connect(btnTest, &QPushButton::clicked, this, [this] { RunMailClient(FMain, 0); });
    }
    if (c->Kind == TOptionKind::SoundFile) {
      btnEdDefSound = new QToolButton(rowWidget);
      btnEdDefSound->setObjectName("btnEdDefSound");
      btnEdDefSound->setText("...");
      btnSndTest = new QPushButton("Test", rowWidget);
      btnSndTest->setObjectName("btnSndTest");
      btnSndTest->setToolTip("Test the sound file");
      row->addWidget(btnEdDefSound);
      row->addWidget(btnSndTest);
      connect(btnEdDefSound, &QToolButton::clicked, this, &TframeOptions::BrowseSound);
      connect(btnSndTest, &QPushButton::clicked, this,
              [this] { FMain.UI.PlaySoundFile(FMain.Settings.Sound); });
    }
    if (c->Kind == TOptionKind::Language) {
      btnLanguageRefresh = new QPushButton("Refresh", rowWidget);
      btnLanguageRefresh->setObjectName("btnLanguageRefresh");
      btnLanguageRefresh->setToolTip("Refresh the list of languages");
      row->addWidget(btnLanguageRefresh);
      connect(btnLanguageRefresh, &QPushButton::clicked, this, [this] {
        // The languages are read again, and the choice is refilled with loading flagged, so the
        // index changes from clearing and refilling store nothing.
        RefreshLanguages(window());
        FFrameLoading = true;
        FillLanguageChoice();
        FFrameLoading = false;
      });
    }
  }
  if (row && !fileRow) row->addStretch(1);
  outer->addStretch(1);
}

void TframeOptions::FillProgramChoice() {
  auto* combo = static_cast<QComboBox*>(Control("edProgram"));
  combo->clear();
  for (const TMailProgram& p : DesktopMailPrograms()) {
    const QIcon icon = QFileInfo(Q(p.Icon)).isAbsolute() ? QIcon(Q(p.Icon)) : QIcon::fromTheme(Q(p.Icon));
    combo->addItem(icon, Q(p.Name), Q(p.Command));
  }
}

void TframeOptions::FillLanguageChoice() {
  auto* combo = static_cast<QComboBox*>(Control("cmbLanguage"));
  combo->clear();
  const TSettings& s = FMain.Settings;
  // Names come in the active language, and the active one is found by its translated name. After
  // clear, the first name added becomes current, so an active index out of range leaves that first
  // entry shown.
  for (const std::string& name : LanguageChoices(s, Translate)) combo->addItem(Q(name));
  if (s.ActiveLanguage >= 0 && s.ActiveLanguage < static_cast<int>(s.Languages.size()))
    combo->setCurrentText(Q(Translate(s.Languages[s.ActiveLanguage])));
}

void TframeOptions::LoadControls() {
  FFrameLoading = true;
  TSettings& s = FMain.Settings;
  using K = TOptionKind;
  for (const TOptionControl* c : FTable) {
    QWidget* w = FControls.value(Q(c->Name));
    switch (c->Kind) {
      case K::Check: static_cast<QCheckBox*>(w)->setChecked(s.*c->Bool); break;
      case K::CheckedNumber: {
        // A value of 0 or below means the limit is off: box unticked, field empty and disabled.
        const int32_t v = s.*c->Int;
        static_cast<QCheckBox*>(w)->setChecked(v > 0);
        FFields.value(Q(c->Name))->setText(v > 0 ? QString::number(v) : QString());
        FFields.value(Q(c->Name))->setEnabled(v > 0);
        break;
      }
      case K::Number: static_cast<QLineEdit*>(w)->setText(QString::number(s.*c->Int)); break;
      case K::Spin: static_cast<QSpinBox*>(w)->setValue(s.*c->Int); break;
      case K::Text:
      case K::Password:
      case K::SoundFile: static_cast<QLineEdit*>(w)->setText(Q(s.*c->Text)); break;
      case K::Program:
        // The list of desktop mail programs is filled before the stored command line is set as the
        // edit text.
        FillProgramChoice();
        static_cast<QComboBox*>(w)->setEditText(Q(s.*c->Text));
        if (btnTest) btnTest->setIcon(ProgramIcon(s.*c->Text));
        break;
      case K::Choice: {
        auto* combo = static_cast<QComboBox*>(w);
        combo->clear();
        for (const std::string& t : c->Choices) combo->addItem(Q(Translate(t)));
        // A stored index outside the list selects nothing (-1) rather than a wrong entry.
        combo->setCurrentIndex(s.*c->Int >= 0 && s.*c->Int < combo->count() ? s.*c->Int : -1);
        break;
      }
      case K::Action: {
        auto* combo = static_cast<QComboBox*>(w);
        combo->clear();
        // Action texts are menu captions: "&&" shows one "&", a single "&" marks a key.
        for (int code = 0; code < ActionListCount; ++code)
          combo->addItem(
              Q(Translate(ActionText(code))).replace("&&", "\x01").remove('&').replace('\x01', '&'));
        // A code that cannot be chosen here shows no entry.
        combo->setCurrentIndex(s.*c->Int >= 0 && s.*c->Int < ActionListCount ? s.*c->Int : -1);
        break;
      }
      // The setting counts seconds since midnight: 30600 shows as 08:30.
      case K::Time: static_cast<QTimeEdit*>(w)->setTime(QTime(0, 0).addSecs(s.*c->Int)); break;
      case K::HotKey: static_cast<THotKeyEdit*>(w)->SetValue(s.*c->Int); break;
      case K::Language: FillLanguageChoice(); break;
    }
  }
  // Dependent controls are set to match the loaded boxes; false keeps the focus where it is, since
  // this is not a user change.
  FollowEnabling(false);
  FFrameLoading = false;
}

void TframeOptions::StoreControls() {
  TSettings& s = FMain.Settings;
  using K = TOptionKind;
  for (const TOptionControl* c : FTable) {
    QWidget* w = FControls.value(Q(c->Name));
    switch (c->Kind) {
      case K::Check: s.*c->Bool = static_cast<QCheckBox*>(w)->isChecked(); break;
      case K::CheckedNumber:
        // The number is read from the field, not the box; an unticked box has left its field
        // empty.
        s.*c->Int = ReadNumberText(FFields.value(Q(c->Name))->text().toStdString(), 0);
        break;
      case K::Number:
        s.*c->Int = ReadNumberText(static_cast<QLineEdit*>(w)->text().toStdString(), c->NonNumber);
        break;
      case K::Spin: s.*c->Int = static_cast<QSpinBox*>(w)->value(); break;
      case K::Text:
      case K::Password:
      case K::SoundFile: s.*c->Text = static_cast<QLineEdit*>(w)->text().toStdString(); break;
      case K::Program: s.*c->Text = static_cast<QComboBox*>(w)->currentText().toStdString(); break;
      case K::Choice:
      case K::Action: {
        const int index = static_cast<QComboBox*>(w)->currentIndex();
        if (index >= 0) s.*c->Int = index;  // nothing chosen keeps the stored code
        break;
      }
      // Stored back as seconds since midnight, the reverse of LoadControls.
      case K::Time: s.*c->Int = QTime(0, 0).secsTo(static_cast<QTimeEdit*>(w)->time()); break;
      case K::HotKey: s.*c->Int = static_cast<THotKeyEdit*>(w)->Value(); break;
      case K::Language: {
        const int index =
            LanguageIndexOfChoice(s, static_cast<QComboBox*>(w)->currentText().toStdString(), Translate);
        // A name LanguageIndexOfChoice cannot match gives a negative index and keeps the active
        // language.
        if (index >= 0) s.ActiveLanguage = index;
        break;
      }
    }
  }
}

void TframeOptions::FollowEnabling(bool userChange) {
  for (const TOptionControl* c : FTable) {
    if (c->EnabledBy.empty()) continue;
    auto* box = qobject_cast<QCheckBox*>(FControls.value(Q(c->EnabledBy)));
    QWidget* w = FControls.value(Q(c->Name));
    if (!box || !w) continue;
    const bool on = box->isChecked();
    // With no earlier state recorded, the control counts as having just changed. So the first call
    // after loading treats an enabled control as newly enabled, and an empty field then gets its
    // FillOnEnable text.
    const bool was = FWasEnabled.value(Q(c->Name), !on);
    FWasEnabled.insert(Q(c->Name), on);
    w->setEnabled(on);
    // Labels whose buddy is this control are greyed with it.
    if (auto* buddyRow = w->parentWidget())
      for (QLabel* l : buddyRow->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == w) l->setEnabled(on);
    // Unticking the number's box fires its toggled handler, which empties the field unless
    // loading; the ControlChanged it calls stops at FFollowing.
    if (c->Kind == TOptionKind::CheckedNumber) {
      // Without its enabling box the limit is off.
      if (!on) static_cast<QCheckBox*>(w)->setChecked(false);
      continue;
    }
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit) continue;
    // A field turned on by its box gets its FillOnEnable text only if it is empty; a field turned
    // off is emptied only when ClearWhenDisabled is set.
    if (on && !was && edit->text().isEmpty() && !c->FillOnEnable.empty()) edit->setText(Q(c->FillOnEnable));
    if (!on && c->ClearWhenDisabled) edit->clear();
    // A password field the user has just enabled takes the focus, but only while the page is
    // visible.
    if (on && !was && userChange && c->Kind == TOptionKind::Password && isVisible()) edit->setFocus();
  }
  if (FIntervalRow)
    if (auto* box = qobject_cast<QCheckBox*>(Control("chkTimerAccount")))
      FIntervalRow->setVisible(!box->isChecked());
}

void TframeOptions::ControlChanged() {
  // Signals fired while loading, or by controls FollowEnabling is adjusting, are ignored here.
  if (FFrameLoading || FFollowing) return;
  // Dependent controls follow first; their own change signals end up here and wait.
  FFollowing = true;
  FollowEnabling(true);
  FFollowing = false;
  // Every control of the page is written back, not just the one that changed; Changed then enables
  // Save and Cancel on the options page.
  StoreControls();
  emit Changed();
}

void TframeOptions::MarkRefusedHotKeys(const QList<int>& refused) {
  // The fields are named hkHotKey1 to hkHotKey4; a page without them finds none and changes
  // nothing.
  for (int i = 1; i <= 4; ++i)
    if (auto* edit = qobject_cast<THotKeyEdit*>(Control("hkHotKey" + std::to_string(i))))
      edit->SetRefused(refused.contains(i));
}

void TframeOptions::BrowseProgram() {
  auto* combo = static_cast<QComboBox*>(Control("edProgram"));
  const std::string program = SplitCommandLine(combo->currentText().toStdString()).Program;
  // The dialog opens in the folder of the command's program; a relative program name resolves
  // against the current folder.
  const QString start = program.empty() ? QString() : QFileInfo(Q(program)).absolutePath();
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), start, Q(Translate("All Files")) + " (*)");
  // A cancelled dialog leaves the field as it was; a chosen file replaces the whole command line,
  // which reaches Settings through editTextChanged.
  if (file.isEmpty()) return;
  combo->setEditText(file);
}

void TframeOptions::BrowseSound() {
  auto* edit = static_cast<QLineEdit*>(Control("edDefSound"));
  QString start = QFileInfo(edit->text()).absolutePath();
  // With an empty field, the dialog opens in "Sounds" joined directly to the install folder, or to
  // the program folder when no install folder is set.
  if (edit->text().isEmpty())
    start = Q(FMain.Paths.InstallFolder.empty() ? FMain.Paths.ProgramFolder : FMain.Paths.InstallFolder) +
            "Sounds";
  const QString file =
      QFileDialog::getOpenFileName(this, QString(), start, Q(Translate("WAV files")) + " (*.wav *.WAV)");
  if (!file.isEmpty()) edit->setText(file);
}
