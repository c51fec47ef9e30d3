/*
 * Builds the widgets for editing one account in one of two layouts: a grid for the account page
 * and a shorter form for the wizard. The constructor creates the chosen layout's widgets, wires
 * user changes to the Edited signal and fills the protocol list from the main state. SetValues
 * puts a TAccountPageValues into the widgets and Values reads it back; both handle the interval,
 * SMTP security, SMTP login, challenge limit and authserv-id only in the Page layout, the only one
 * that creates those widgets. The IMAP-only widgets are kept in FImapRows and FImapLabels, so
 * ShowImapFields can hide them with their captions whenever the protocol changes.
 * ChooseProgramCommand and ChooseSoundFile are free functions behind the pick buttons and need no
 * instance.
 */
#include "ui/accounts/AccountFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QToolButton>

#include "base/FileLayer.h"
#include "check/AccountTest.h"
#include "commands/MailClient.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"
#include "ui/common/QtText.h"

namespace {
// The text passed through Translate and converted to a QString for the widgets.
QString TrText(const char* text) { return Q(Translate(text)); }

// The colours of the pick list: the standard and the extended ones, by name.
struct TPickColour {
  const char* Name;
  uint32_t Value;  // $00BBGGRR
};
// This order is the order of the colour pick list; SetValues appends an extra entry for any
// account colour not found here.
const TPickColour kPickColours[] = {
    {"Black", 0x000000},       {"Maroon", 0x000080},   {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},        {"Purple", 0x800080},   {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},      {"Red", 0x0000FF},      {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},        {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};

// Takes red from the low byte and blue from the third: Navy 0x800000 gives red 0, green 0, blue
// 0x80. The top byte is ignored.
QColor ToQColor(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// A 16 by 16 icon filled with the colour and framed by a black rectangle on its outermost pixels.
QIcon Swatch(uint32_t value) {
  QPixmap pixmap(16, 16);
  pixmap.fill(ToQColor(value));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, 15, 15);
  return QIcon(pixmap);
}

// The account key "TLS" and the SMTP security, with what the pick lists show.
struct TChoice {
  // Stored in the account and kept as the item's data, so the saved value does not depend on the
  // translated caption; SelectKey matches it in lower case.
  const char* Key;
  // The untranslated caption; FillChoices translates it each time a list is filled.
  const char* Text;
};
// Keys of the incoming connection; "implicit" is the one the port handlers in ConnectFields switch
// to 995 or 993.
const TChoice kSecurity[] = {{"auto", "Automatic (TLS when offered)"},
                             {"starttls", "STARTTLS (required)"},
                             {"implicit", "TLS on connect"},
                             {"off", "None (password in clear text)"}};
// The SMTP choices have keys of their own ("tls" rather than "implicit") and change no port.
const TChoice kSMTPSecurity[] = {{"none", "None"}, {"starttls", "STARTTLS"}, {"tls", "TLS on connect"}};
// The account key "JunkAction" of IMAP accounts.
const TChoice kJunkAction[] = {
    {"delete", "Junk: delete"}, {"junk", "Junk: to the Junk folder"}, {"trash", "Junk: to the Trash folder"}};

// The IMAP rows: the folder with its "...", the junk handling and push, as widgets of
// their own so that they can be hidden together with their labels.
QWidget* ImapFolderRow(QWidget* parent, QLineEdit*& folder, QToolButton*& pick) {
  // The line edit and the button are handed back through the references so the caller keeps them
  // in its members; the returned row goes into FImapRows.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  folder = new QLineEdit(row);
  folder->setObjectName("edFolder");
  folder->setAccessibleName(TrText("Folder:").remove('&'));
  pick = new QToolButton(row);
  pick->setObjectName("btnPickFolder");
  pick->setText("...");
  pick->setToolTip(TrText("Choose from the server's folders"));
  pick->setAccessibleName(TrText("Choose from the server's folders"));
  line->addWidget(folder, 1);
  line->addWidget(pick);
  return row;
}

// N lets the array length be deduced, so each table is passed as it stands. The list is cleared
// first, so refilling never doubles entries.
template <size_t N>
void FillChoices(QComboBox* box, const TChoice (&choices)[N]) {
  box->clear();
  for (const TChoice& c : choices) box->addItem(TrText(c.Text), QString(c.Key));
}

// The key is looked up in lower case, so a stored "STARTTLS" selects "starttls"; an unknown or
// empty key falls back to the first entry, for kSecurity "auto".
void SelectKey(QComboBox* box, const std::string& key) {
  int row = box->findData(Q(key).toLower());
  box->setCurrentIndex(row >= 0 ? row : 0);
}

// Shows only directories, executables and desktop entries in the program dialog.
class TProgramFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // Called for each row the file dialog's model offers. Without a QFileSystemModel underneath
  // there is nothing to judge by and every row passes; directories always pass, so browsing into
  // folders still works.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!model) return true;
    const QFileInfo info = model->fileInfo(model->index(row, 0, parent));
    return info.isDir() || info.isExecutable() || info.suffix() == "desktop";
  }
};
}  // namespace

// The order is needed: the layout functions create the widgets ConnectFields wires up, and
// FillProtocols runs last so its index changes already reach ShowImapFields.
TAccountFields::TAccountFields(TPopMain& main, TAccountFieldsLayout layout, QWidget* parent)
    : QWidget(parent), FMain(main), FLayout(layout) {
  if (FLayout == TAccountFieldsLayout::Page)
    CreatePageLayout();
  else
    CreateWizardLayout();
  ConnectFields();
  FillProtocols();
}

// Four grid columns: captions in 0, main fields in 1 (the only one that stretches), second
// captions and extra controls such as the ports in 2 and 3. row counts the grid rows as they are
// filled.
void TAccountFields::CreatePageLayout() {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // Creates a caption whose accelerator focuses its buddy and returns it, so IMAP captions can be
  // kept in FImapLabels.
  auto label = [&](const char* text, QWidget* buddy, int r, int c) {
    auto* l = new QLabel(TrText(text), this);
    l->setBuddy(buddy);
    grid->addWidget(l, r, c);
    return l;
  };
  chkEnabled = new QCheckBox(TrText("Ena&bled"), this);
  chkEnabled->setObjectName("chkAccEnabled");
  grid->addWidget(chkEnabled, row++, 1);

  edName = new QLineEdit(this);
  edName->setObjectName("edName");
  // Characters that cannot stand in a file name: the junk file is named after the account.
  edName->setValidator(new QRegularExpressionValidator(QRegularExpression(R"([^"*/:<>?\\|]*)"), edName));
  label("&Name:", edName, row, 0);
  grid->addWidget(edName, row++, 1, 1, 3);

  edServer = new QLineEdit(this);
  edServer->setObjectName("edServer");
  edPort = new QLineEdit(this);
  edPort->setObjectName("edPort");
  edPort->setMaximumWidth(70);
  // Server and port share a row: the server in column 1, the port's caption and field in columns 2
  // and 3.
  label("Incoming &Server:", edServer, row, 0);
  grid->addWidget(edServer, row, 1);
  label("P&ort:", edPort, row, 2);
  grid->addWidget(edPort, row++, 3);

  cmbProtocol = new QComboBox(this);
  cmbProtocol->setObjectName("cmbProtocol");
  label("&Protocol:", cmbProtocol, row, 0);
  grid->addWidget(cmbProtocol, row, 1);
  // IMAP: push beside the protocol, the folder and the junk handling on one row, so an
  // IMAP account takes one row more than a POP3 one.
  chkPush = new QCheckBox(TrText("Push new mail &at once"), this);
  chkPush->setToolTip(TrText("New mail at once when the server offers it (IMAP IDLE)"));
  chkPush->setObjectName("chkPush");
  FImapRows[2] = chkPush;  // shown for IMAP accounts only
  grid->addWidget(chkPush, row++, 2, 1, 2);

  FImapRows[0] = ImapFolderRow(this, edFolder, btnPickFolder);
  // Only FImapLabels[0] gets a caption in this layout; the junk choice names itself through its
  // accessible name and tooltip, and ShowImapFields skips slots that are null.
  FImapLabels[0] = label("&Folder:", edFolder, row, 0);
  grid->addWidget(FImapRows[0], row, 1);
  cmbJunkAction = new QComboBox(this);
  cmbJunkAction->setObjectName("cmbJunkAction");
  cmbJunkAction->setAccessibleName(TrText("Junk and deleted mail:"));
  cmbJunkAction->setToolTip(TrText("What removing a message from the folder does"));
  FillChoices(cmbJunkAction, kJunkAction);
  FImapRows[1] = cmbJunkAction;
  // The junk choice sits on the folder's row, spanning columns 2 and 3.
  grid->addWidget(cmbJunkAction, row++, 2, 1, 2);

  cmbSecurity = new QComboBox(this);
  cmbSecurity->setObjectName("cmbSecurity");
  FillChoices(cmbSecurity, kSecurity);
  label("Connection securit&y:", cmbSecurity, row, 0);
  grid->addWidget(cmbSecurity, row++, 1);

  edLogin = new QLineEdit(this);
  edLogin->setObjectName("edLogin");
  label("&Login:", edLogin, row, 0);
  grid->addWidget(edLogin, row++, 1);

  edPassword = new QLineEdit(this);
  edPassword->setObjectName("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  label("Pass&word:", edPassword, row, 0);
  grid->addWidget(edPassword, row++, 1);

  edSMTP = new QLineEdit(this);
  edSMTP->setObjectName("edSMTP");
  edSMTPPort = new QLineEdit(this);
  edSMTPPort->setObjectName("edSMTPPort");
  edSMTPPort->setMaximumWidth(70);
  label("&Outgoing SMTP Server:", edSMTP, row, 0);
  grid->addWidget(edSMTP, row, 1);
  label("Po&rt:", edSMTPPort, row, 2);
  grid->addWidget(edSMTPPort, row++, 3);

  cmbSMTPSecurity = new QComboBox(this);
  cmbSMTPSecurity->setObjectName("cmbSMTPSecurity");
  FillChoices(cmbSMTPSecurity, kSMTPSecurity);
  label("SMTP s&ecurity:", cmbSMTPSecurity, row, 0);
  grid->addWidget(cmbSMTPSecurity, row++, 1);
  // A row of its own: beside the security choice its caption made the page wider than
  // the window in longer languages.
  chkSMTPAuth = new QCheckBox(TrText("SMTP log&in (same login and password)"), this);
  chkSMTPAuth->setObjectName("chkSMTPAuth");
  grid->addWidget(chkSMTPAuth, row++, 1, 1, 3);

  colAccount = new QComboBox(this);
  colAccount->setObjectName("colAccount");
  // Each entry carries its $00BBGGRR value as data, which Values reads back with toUInt and
  // SetValues finds with findData.
  for (const TPickColour& c : kPickColours) colAccount->addItem(Swatch(c.Value), TrText(c.Name), c.Value);
  label("&Color:", colAccount, row, 0);
  grid->addWidget(colAccount, row++, 1);

  // Builds one row of a line edit with its pick and test buttons across columns 1 to 3; the spoken
  // names become, for example, "E-Mail Program: ..." and "E-Mail Program: Test".
  auto fileRow = [&](QLineEdit*& edit, QToolButton*& pick, QToolButton*& test, const char* name,
                     const char* caption, const char* placeholder) {
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(TrText(placeholder));  // shown in grey while the field is empty
    pick = new QToolButton(this);
    pick->setText("...");
    const QString spoken = TrText(caption).remove('&');  // read aloud: no accelerator mark
    pick->setAccessibleName(spoken + " ...");
    test = new QToolButton(this);
    test->setText(TrText("Test"));
    test->setAccessibleName(spoken + " " + TrText("Test"));
    label(caption, edit, row, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(edit, 1);
    line->addWidget(pick);
    line->addWidget(test);
    grid->addLayout(line, row++, 1, 1, 3);
  };
  // The object name here is "edAccountProgram", while the wizard layout calls its field
  // "edProgram".
  fileRow(edProgram, btnPickProgram, btnTestProgram, "edAccountProgram",
          "&E-Mail Program:", "[Use Default Program]");
  fileRow(edSound, btnPickSound, btnTestSound, "edSound", "So&und:", "[Use Default Sound]");

  // The autoresponder's limits for this account: how many challenges one check sends, and
  // whose Authentication-Results header tells a forged sender (no challenge goes to one).
  UpDownChallengeLimit = new QSpinBox(this);
  UpDownChallengeLimit->setObjectName("UpDownChallengeLimit");
  // Any value from 0 to 9999 is accepted; Values copies it into ChallengeLimit unchanged.
  UpDownChallengeLimit->setRange(0, 9999);
  UpDownChallengeLimit->setToolTip(
      TrText("The most autoresponses one check sends; the other unknown senders "
             "are archived without one"));
  // With "&" and ":" removed, the untranslated caption gives the spoken name "Autoresponses per
  // check at most".
  UpDownChallengeLimit->setAccessibleName(
      TrText("Autoresponses per check at &most:").remove('&').remove(':'));
  label("Autoresponses per check at &most:", UpDownChallengeLimit, row, 0);
  grid->addWidget(UpDownChallengeLimit, row++, 1, Qt::AlignLeft);
  edAuthServId = new QLineEdit(this);
  edAuthServId->setObjectName("edAuthServId");
  edAuthServId->setPlaceholderText(TrText("[the topmost Authentication-Results header]"));
  edAuthServId->setToolTip(
      TrText("The name your provider's server writes in the Authentication-Results "
             "header. Empty: the topmost header counts."));
  edAuthServId->setAccessibleName(TrText("Your server's authserv-id:").remove('&').remove(':'));
  label("Your server's authserv-id:", edAuthServId, row, 0);
  grid->addWidget(edAuthServId, row++, 1, 1, 3);

  // The interval controls share a panel that spans all four columns, keeping the caption, spin
  // box, "minutes." and Never on one line.
  IntervalPanel = new QWidget(this);
  auto* interval = new QHBoxLayout(IntervalPanel);
  interval->setContentsMargins(0, 0, 0, 0);
  UpDownAccount = new QSpinBox(IntervalPanel);
  UpDownAccount->setObjectName("UpDownAccount");
  // Minutes from 0 to 999; the Never button sets 0 through its connection in ConnectFields.
  UpDownAccount->setRange(0, 999);
  auto* every = new QLabel(TrText("Chec&k for new mail every"), IntervalPanel);
  every->setBuddy(UpDownAccount);
  interval->addWidget(every);
  interval->addWidget(UpDownAccount);
  interval->addWidget(new QLabel(TrText("minutes."), IntervalPanel));
  btnNeverAccount = new QPushButton(TrText("Ne&ver"), IntervalPanel);
  btnNeverAccount->setObjectName("btnNeverAccount");
  interval->addWidget(btnNeverAccount);
  interval->addStretch(1);
  grid->addWidget(IntervalPanel, row++, 0, 1, 4);
  // Only the field column takes spare width; the caption and port columns keep their natural size.
  grid->setColumnStretch(1, 1);
}

// A shorter form for the wizard. It creates no SMTP security, SMTP login, interval, challenge
// limit or authserv-id widgets, and ConnectFields, SetValues and Values touch those in the Page
// layout only.
void TAccountFields::CreateWizardLayout() {
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  edName = edit("edName");
  // Characters that cannot stand in a file name: the junk file is named after the account.
  edName->setValidator(new QRegularExpressionValidator(QRegularExpression(R"([^"*/:<>?\\|]*)"), edName));
  form->addRow("Name:", edName);
  edServer = edit("edServer");
  edPort = edit("edPort");
  edPort->setMaximumWidth(70);
  auto* serverRow = new QHBoxLayout;
  serverRow->addWidget(edServer, 1);
  serverRow->addWidget(new QLabel("Port:", this));
  serverRow->addWidget(edPort);
  form->addRow("Incoming server:", serverRow);
  edServer->setAccessibleName("Incoming server");  // its label stands for the whole row
  edPort->setAccessibleName("Incoming port");
  edSMTP = edit("edSMTP");
  edSMTPPort = edit("edSMTPPort");
  edSMTPPort->setMaximumWidth(70);
  edSMTPPort->setAccessibleName("Outgoing port");
  auto* smtpRow = new QHBoxLayout;
  smtpRow->addWidget(edSMTP, 1);
  smtpRow->addWidget(new QLabel("Port:", this));
  smtpRow->addWidget(edSMTPPort);
  form->addRow("Outgoing SMTP server:", smtpRow);
  edSMTP->setAccessibleName("Outgoing SMTP server");
  cmbProtocol = new QComboBox(this);
  cmbProtocol->setObjectName("cmbProtocol");
  form->addRow("Protocol:", cmbProtocol);
  // The folder, junk choice and push each get a form row of their own; the first two have captions
  // in FImapLabels, so hiding the rows takes the captions with them.
  FImapRows[0] = ImapFolderRow(this, edFolder, btnPickFolder);
  FImapLabels[0] = new QLabel("Folder:", this);
  form->addRow(FImapLabels[0], FImapRows[0]);
  cmbJunkAction = new QComboBox(this);
  cmbJunkAction->setObjectName("cmbJunkAction");
  FillChoices(cmbJunkAction, kJunkAction);
  FImapRows[1] = cmbJunkAction;
  FImapLabels[1] = new QLabel("Junk and deleted mail:", this);
  form->addRow(FImapLabels[1], cmbJunkAction);
  chkPush = new QCheckBox("Push new mail at once", this);
  chkPush->setToolTip("New mail at once when the server offers it (IMAP IDLE)");
  chkPush->setObjectName("chkPush");
  FImapRows[2] = chkPush;  // shown for IMAP accounts only
  form->addRow(QString(), chkPush);
  cmbSecurity = new QComboBox(this);
  cmbSecurity->setObjectName("cmbSecurity");
  FillChoices(cmbSecurity, kSecurity);
  form->addRow("Security:", cmbSecurity);
  edLogin = edit("edLogin");
  form->addRow("Login:", edLogin);
  edPassword = edit("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  form->addRow("Password:", edPassword);
  colAccount = new QComboBox(this);
  colAccount->setObjectName("colAccount");
  for (const TPickColour& c : kPickColours) colAccount->addItem(Swatch(c.Value), TrText(c.Name), c.Value);
  form->addRow("Color:", colAccount);
  // Works like the page's file rows but adds a form row; the field's accessible name is the
  // caption without its colon, for example "Sound".
  auto fileRow = [&](QLineEdit*& field, QToolButton*& pick, QToolButton*& test, const char* name,
                     const char* label, const char* placeholder) {
    field = edit(name);
    field->setPlaceholderText(placeholder);
    pick = new QToolButton(this);
    pick->setText("...");
    pick->setAccessibleName(QString(label) + " ...");
    test = new QToolButton(this);
    test->setText("Test");
    test->setAccessibleName(QString(label) + " Test");
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(pick);
    row->addWidget(test);
    form->addRow(label, row);
    field->setAccessibleName(QString(label).remove(':'));
  };
  fileRow(edProgram, btnPickProgram, btnTestProgram, "edProgram", "E-Mail Program:", "[Use Default Program]");
  fileRow(edSound, btnPickSound, btnTestSound, "edSound", "Sound:", "[Use Default Sound]");
  // Values still reads this box, so an account made in the wizard always comes out enabled.
  chkEnabled = new QCheckBox("Enabled", this);
  chkEnabled->setChecked(true);
  chkEnabled->setEnabled(false);  // a new account from the wizard is always enabled
  form->addRow(QString(), chkEnabled);
}

// Wires user changes to Edited. The combo boxes and check boxes use activated and clicked, which
// setCurrentIndex and setChecked do not raise, so SetValues fires Edited only through the line
// edits and spin boxes.
void TAccountFields::ConnectFields() {
  for (QLineEdit* edit :
       {edName, edServer, edPort, edSMTP, edSMTPPort, edLogin, edPassword, edProgram, edSound, edFolder})
    // Every change counts, typed or not: text put in by an input method, a paste through
    // the accessibility interface or an automation tool must enable Save as typing does.
    // The page ignores the changes it makes itself while it fills the fields.
    connect(edit, &QLineEdit::textChanged, this, &TAccountFields::Edited);
  connect(cmbJunkAction, qOverload<int>(&QComboBox::activated), this, &TAccountFields::Edited);
  connect(chkPush, &QCheckBox::clicked, this, &TAccountFields::Edited);
  connect(btnPickFolder, &QToolButton::clicked, this, &TAccountFields::PickFolder);
  // currentIndexChanged also fires for selections made in code, so SetValues and FillProtocols
  // show or hide the IMAP rows too.
  connect(cmbProtocol, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ShowImapFields(); });
  if (FLayout == TAccountFieldsLayout::Wizard)
    // The page sets the protocol's port itself (OnProtocolChosen); the wizard's fields do.
    connect(cmbProtocol, qOverload<int>(&QComboBox::activated), this, [this](int row) {
      // The item data is the protocol's default port from FillProtocols. With "implicit" security,
      // IMAP gets 993 and any other protocol 995 whatever its default; with other security the
      // default itself is written. A port of 0 or less leaves the field alone.
      const int port = cmbProtocol->itemData(row).toInt();
      const bool implicit = cmbSecurity->currentData().toString() == "implicit";
      if (port > 0) edPort->setText(QString::number(implicit && ImapChosen() ? 993 : implicit ? 995 : port));
    });
  connect(colAccount, qOverload<int>(&QComboBox::activated), this, &TAccountFields::Edited);
  // Connected after the wizard's port handler, so in the wizard the port is already written when
  // ProtocolChosen runs.
  connect(cmbProtocol, qOverload<int>(&QComboBox::activated), this, &TAccountFields::ProtocolChosen);
  connect(cmbSecurity, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    // TLS on connect has its own well-known port (POP3 995, IMAP 993); the others use
    // the protocol's plain one (110, 143).
    const QString key = cmbSecurity->itemData(row).toString();
    // Only the standard ports switch: POP3 on "110" moves to "995" when TLS on connect is chosen
    // and back to "110" when another choice is made; a custom port such as "2110" is never
    // touched. Edited is raised either way.
    const QString plain = ImapChosen() ? "143" : "110", tls = ImapChosen() ? "993" : "995";
    if (key == "implicit" && edPort->text() == plain)
      edPort->setText(tls);
    else if (key != "implicit" && edPort->text() == tls)
      edPort->setText(plain);
    emit Edited();
  });
  connect(chkEnabled, &QCheckBox::clicked, this, &TAccountFields::Edited);
  if (FLayout == TAccountFieldsLayout::Page) {
    connect(UpDownChallengeLimit, qOverload<int>(&QSpinBox::valueChanged), this, &TAccountFields::Edited);
    connect(edAuthServId, &QLineEdit::textChanged, this, &TAccountFields::Edited);
    connect(cmbSMTPSecurity, qOverload<int>(&QComboBox::activated), this, &TAccountFields::Edited);
    connect(chkSMTPAuth, &QCheckBox::clicked, this, &TAccountFields::Edited);
    connect(UpDownAccount, qOverload<int>(&QSpinBox::valueChanged), this, &TAccountFields::Edited);
    // Never only sets 0; the spin box's valueChanged then raises Edited, unless the value was
    // already 0.
    connect(btnNeverAccount, &QPushButton::clicked, this, [this] { UpDownAccount->setValue(0); });
  }
  connect(btnPickProgram, &QToolButton::clicked, this, &TAccountFields::PickProgram);
  connect(btnPickSound, &QToolButton::clicked, this, &TAccountFields::PickSound);
  // ProgramTestAccount is an optional callable; when it is unset, 0 goes to RunMailClient.
  connect(btnTestProgram, &QToolButton::clicked, this, [this] {
    // Without an account of its own: the default mail client, or "No E-Mail Client specified".
    RunMailClient(FMain, ProgramTestAccount ? ProgramTestAccount() : 0);
  });
  connect(btnTestSound, &QToolButton::clicked, this, [this] {
    // An empty field plays the program-wide Sound option, the same sound the "[Use Default Sound]"
    // placeholder refers to.
    const std::string sound = S(edSound->text());
    FMain.UI.PlaySoundFile(sound.empty() ? FMain.Settings.Sound : sound);
  });
}

// The protocol is matched by its shown name, and ShowImapFields runs only after every shared field
// is set. In the wizard the early return leaves chkEnabled and the Page-only widgets as they are.
void TAccountFields::SetValues(const TAccountPageValues& v) {
  edName->setText(Q(v.Name));
  edServer->setText(Q(v.Server));
  edSMTP->setText(Q(v.SMTPServer));
  edPort->setText(Q(v.PortText));
  edSMTPPort->setText(Q(v.SMTPPortText));
  cmbProtocol->setCurrentIndex(cmbProtocol->findText(Q(v.Protocol)));  // none when absent
  SelectKey(cmbSecurity, v.TLS);
  edLogin->setText(Q(v.Login));
  edPassword->setText(Q(v.Password));
  // findData compares stored colour values; an unknown value such as 0x123456 gets one added
  // entry, which later calls find instead of adding another.
  int colour = colAccount->findData(v.Color);
  if (colour < 0) {
    // A colour outside the list gets an entry of its own, named by its value.
    colAccount->addItem(Swatch(v.Color), Q(ColorToAccountText(v.Color)), v.Color);
    colour = colAccount->count() - 1;
  }
  colAccount->setCurrentIndex(colour);
  edProgram->setText(Q(v.MailProgram));
  edSound->setText(Q(v.Sound));
  edFolder->setText(Q(v.Folder));
  SelectKey(cmbJunkAction, v.JunkAction);
  chkPush->setChecked(v.Push);
  ShowImapFields();
  if (FLayout != TAccountFieldsLayout::Page) return;
  SelectKey(cmbSMTPSecurity, v.SMTPSecurity);
  chkSMTPAuth->setChecked(v.SMTPAuth);
  chkEnabled->setChecked(v.Enabled);
  UpDownAccount->setValue(v.Interval);
  UpDownChallengeLimit->setValue(v.ChallengeLimit);
  edAuthServId->setText(Q(v.AuthServId));
}

// v comes in by value as the base, so anything the layout has no widget for (in the wizard the
// interval, SMTP security, SMTP login, challenge limit and authserv-id) keeps the caller's value.
TAccountPageValues TAccountFields::Values(TAccountPageValues v) const {
  v.Name = S(edName->text());
  v.Server = S(edServer->text());
  v.SMTPServer = S(edSMTP->text());
  v.PortText = S(edPort->text());
  v.SMTPPortText = S(edSMTPPort->text());
  // Stored by its shown name, the way SetValues looks it up; with nothing selected the name is
  // empty.
  v.Protocol = S(cmbProtocol->currentText());
  v.Login = S(edLogin->text());
  v.Password = S(edPassword->text());
  // toUInt gives 0 when no colour is selected.
  v.Color = colAccount->currentData().toUInt();
  v.Enabled = chkEnabled->isChecked();
  v.MailProgram = S(edProgram->text());
  v.Sound = S(edSound->text());
  v.TLS = S(cmbSecurity->currentData().toString());
  // Spaces around the folder are dropped and an empty result becomes "INBOX", so a field holding
  // only "  " is saved as "INBOX".
  v.Folder = S(edFolder->text().trimmed());
  if (v.Folder.empty()) v.Folder = "INBOX";
  v.JunkAction = S(cmbJunkAction->currentData().toString());
  v.Push = chkPush->isChecked();
  if (FLayout != TAccountFieldsLayout::Page) return v;
  v.Interval = UpDownAccount->value();
  v.SMTPSecurity = S(cmbSMTPSecurity->currentData().toString());
  v.SMTPAuth = chkSMTPAuth->isChecked();
  v.ChallengeLimit = UpDownChallengeLimit->value();
  v.AuthServId = S(edAuthServId->text().trimmed());
  return v;
}

// Refills from the main state's protocol list, each item carrying its default port as data for the
// wizard's port handler. The previous choice is kept by name; a name no longer listed leaves
// nothing selected.
void TAccountFields::FillProtocols() {
  const QString current = cmbProtocol->currentText();
  cmbProtocol->clear();
  for (const TProtocol& p : FMain.Mail.ProtocolList) cmbProtocol->addItem(Q(p.ProtocolName), p.DefaultPort);
  cmbProtocol->setCurrentIndex(cmbProtocol->findText(current));
}

void TAccountFields::SelectSecurity(const std::string& key) { SelectKey(cmbSecurity, key); }

// Null entries are skipped, so one list serves both layouts although it names widgets only the
// Page layout creates.
void TAccountFields::EnableFields(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           chkEnabled,   edName,      edServer,        edPort,         edSMTP,  edSMTPPort,
           cmbProtocol,  cmbSecurity, cmbSMTPSecurity, chkSMTPAuth,    edLogin, edPassword,
           colAccount,   edProgram,   btnPickProgram,  btnTestProgram, edSound, btnPickSound,
           btnTestSound, edFolder,    btnPickFolder,   cmbJunkAction,  chkPush, UpDownChallengeLimit,
           edAuthServId})
    if (w) w->setEnabled(enabled);
}

// Decided by the shown protocol name, so only an entry named exactly "IMAP" counts.
bool TAccountFields::ImapChosen() const { return cmbProtocol->currentText() == "IMAP"; }

// Shows or hides the IMAP rows and their captions together; null slots, such as a caption a layout
// does not create, are skipped.
void TAccountFields::ShowImapFields() {
  const bool imap = ImapChosen();
  for (QWidget* w : FImapRows)
    if (w) w->setVisible(imap);
  for (QWidget* w : FImapLabels)
    if (w) w->setVisible(imap);
}

// Lists the folders with the values now in the fields, saved or not, turned into a throwaway
// account by StoreAccountValues. The wait cursor comes back before any message. Only
// std::exception is caught; its text is shown and the field keeps its value.
void TAccountFields::PickFolder() {
  TAccountItem account;
  StoreAccountValues(Values(), account);
  std::vector<TImapFolder> folders;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  try {
    folders = ListImapFolders(FMain, account);
  } catch (const std::exception& e) {
    error = e.what();
  }
  QApplication::restoreOverrideCursor();
  if (!error.empty()) {
    FMain.UI.ShowMessageDlg(Translate("The server's folders could not be listed:") + "\r\n" + error,
                            TMsgDlgType::Error, mbOK);
    return;
  }
  QMenu menu(this);
  menu.setObjectName("FolderMenu");
  for (const TImapFolder& f : folders) {
    // Folders the server marks as not selectable are left out; the name kept as action data is
    // what tells a real choice from the placeholder.
    if (!f.Selectable) continue;
    QAction* a = menu.addAction(Q(f.Name));
    a->setData(Q(f.Name));
  }
  // The placeholder is disabled and carries no data, so it can never fill the field.
  if (menu.isEmpty()) menu.addAction(TrText("(no folders)"))->setEnabled(false);
  // The menu opens just below the button and blocks until it closes; a dismissed menu returns null
  // and nothing changes.
  QAction* chosen = menu.exec(btnPickFolder->mapToGlobal(QPoint(0, btnPickFolder->height())));
  if (!chosen || !chosen->data().isValid()) return;
  edFolder->setText(chosen->data().toString());
  emit Edited();
}

// A cancelled dialog gives an empty string, which leaves the field alone and raises no Edited.
void TAccountFields::PickProgram() {
  const QString command = ChooseProgramCommand(this, edProgram->text());
  if (command.isEmpty()) return;
  edProgram->setText(command);
  emit Edited();
}

// Starts in the installation's Sounds folder when the field is empty; cancelling changes nothing.
void TAccountFields::PickSound() {
  const QString file = ChooseSoundFile(this, edSound->text(), Q(FMain.Paths.InstallFolder + "Sounds"));
  if (file.isEmpty()) return;
  edSound->setText(file);
  emit Edited();
}

// Returns a command line for a program field, or empty on cancel. The start folder is that of the
// current command's first word with quotes removed, so "/usr/bin/mailer --compose" starts in
// "/usr/bin"; with no command the dialog opens among the desktop entries in
// /usr/share/applications.
QString ChooseProgramCommand(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent, TrText("E-Mail Program:"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // the filter below needs Qt's own dialog
  if (!current.isEmpty())
    dialog.setDirectory(QFileInfo(current.section(' ', 0, 0).remove('"')).absolutePath());
  else
    dialog.setDirectory("/usr/share/applications");
  const QString allFiles = TrText("All files") + " (*)";
  // Both name filters match every file, so the proxy alone decides what shows: picking the first
  // filter installs a new TProgramFilter, and picking "All files" removes it.
  dialog.setNameFilters({TrText("Programs and desktop entries") + " (*)", allFiles});
  dialog.setProxyModel(new TProgramFilter(&dialog));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, allFiles](const QString& filter) {
                     dialog.setProxyModel(filter == allFiles ? nullptr : new TProgramFilter(&dialog));
                   });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString file = dialog.selectedFiles().first();
  // A readable desktop entry with an Exec line gives that command; otherwise the entry's own path
  // comes back like any other file.
  if (file.endsWith(".desktop")) {
    // A desktop entry runs its Exec line, without its field codes.
    std::string text;
    if (ReadWholeFile(S(file), text)) {
      const QString command = Q(DesktopExecCommand(text));
      if (!command.isEmpty()) return command;
    }
  }
  // A path containing a space comes back wrapped in double quotes, so /opt/mail app/run becomes
  // "/opt/mail app/run"; other paths are returned as they are.
  return file.contains(' ') ? '"' + file + '"' : file;
}

// Starts in soundsFolder when nothing is chosen, otherwise in the current file's folder. Each
// extension is listed in lower and upper case so upper-case names match too, and cancelling
// returns an empty string.
QString ChooseSoundFile(QWidget* parent, const QString& current, const QString& soundsFolder) {
  const QString start = current.isEmpty() ? soundsFolder : QFileInfo(current).absolutePath();
  return QFileDialog::getOpenFileName(
      parent, TrText("So&und:").remove('&'), start,
      TrText("Sound files") + " (*.wav *.WAV *.ogg *.OGG *.flac *.FLAC);;" + TrText("All files") + " (*)");
}
