#include "ui/accounts/AccountsPage.h"
#include "ui/common/QtText.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QFileSystemModel>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/FileLayer.h"
#include "check/AccountTest.h"
#include "commands/MailClient.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"
#include "present/MessageRows.h"
#include "ui/common/Icons.h"
#include "ui/common/TextWindow.h"

namespace {
QString T(const char* text) { return Q(Translate(text)); }

// The colours of the pick list: the standard and the extended ones, by name.
struct TPickColour {
  const char* Name;
  uint32_t Value;  // $00BBGGRR
};
const TPickColour kPickColours[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};

QColor ToQColor(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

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
  const char* Key;
  const char* Text;
};
const TChoice kSecurity[] = {{"auto", "Automatic (TLS when offered)"},
                             {"starttls", "STARTTLS (required)"},
                             {"implicit", "TLS on connect"},
                             {"off", "None (password in clear text)"}};
const TChoice kSMTPSecurity[] = {{"none", "None"}, {"starttls", "STARTTLS"}, {"tls", "TLS on connect"}};

template <size_t N>
void FillChoices(QComboBox* box, const TChoice (&choices)[N]) {
  box->clear();
  for (const TChoice& c : choices) box->addItem(T(c.Text), QString(c.Key));
}

void SelectKey(QComboBox* box, const std::string& key) {
  int row = box->findData(Q(key).toLower());
  box->setCurrentIndex(row >= 0 ? row : 0);
}

// Shows only directories, executables and desktop entries in the program dialog.
class TProgramFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!model) return true;
    const QFileInfo info = model->fileInfo(model->index(row, 0, parent));
    return info.isDir() || info.isExecutable() || info.suffix() == "desktop";
  }
};
}  // namespace

TAccountsPage::TAccountsPage(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("pgAccounts");
  CreateWidgets();
  ConnectEdits();
  ProtocolListChanged();
  EnableAccountFields(false);
  ApplyOptions();
  SetChanged(false);
}

void TAccountsPage::CreateWidgets() {
  auto* layout = new QVBoxLayout(this);
  tabAccounts = new QTabBar(this);
  tabAccounts->setObjectName("tabAccounts");
  tabAccounts->setExpanding(false);
  tabAccounts->setAccessibleName(T("Accounts"));
  layout->addWidget(tabAccounts);

  AccountToolBar = new QToolBar(this);
  AccountToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actAddAccount = AccountToolBar->addAction(T("&Add Account"));
  actAddAccount->setObjectName("actAddAccount");
  actDeleteAccount = AccountToolBar->addAction(T("&Delete Account"));
  actDeleteAccount->setObjectName("actDeleteAccount");
  actTestAccount = AccountToolBar->addAction(T("&Test Account"));
  actTestAccount->setObjectName("actTestAccount");
  layout->addWidget(AccountToolBar);

  auto* grid = new QGridLayout;
  int row = 0;
  auto label = [&](const char* text, QWidget* buddy, int r, int c) {
    auto* l = new QLabel(T(text), this);
    l->setBuddy(buddy);
    grid->addWidget(l, r, c);
    return l;
  };
  chkAccEnabled = new QCheckBox(T("Ena&bled"), this);
  chkAccEnabled->setObjectName("chkAccEnabled");
  grid->addWidget(chkAccEnabled, row++, 1);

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
  label("Incoming &Server:", edServer, row, 0);
  grid->addWidget(edServer, row, 1);
  label("P&ort:", edPort, row, 2);
  grid->addWidget(edPort, row++, 3);

  cmbProtocol = new QComboBox(this);
  cmbProtocol->setObjectName("cmbProtocol");
  label("&Protocol:", cmbProtocol, row, 0);
  grid->addWidget(cmbProtocol, row++, 1);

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
  grid->addWidget(cmbSMTPSecurity, row, 1);
  chkSMTPAuth = new QCheckBox(T("SMTP log&in (same login and password)"), this);
  chkSMTPAuth->setObjectName("chkSMTPAuth");
  grid->addWidget(chkSMTPAuth, row++, 2, 1, 2);

  colAccount = new QComboBox(this);
  colAccount->setObjectName("colAccount");
  for (const TPickColour& c : kPickColours) colAccount->addItem(Swatch(c.Value), T(c.Name), c.Value);
  label("&Color:", colAccount, row, 0);
  grid->addWidget(colAccount, row++, 1);

  auto fileRow = [&](QLineEdit*& edit, QToolButton*& pick, QToolButton*& test, const char* name,
                     const char* caption, const char* placeholder) {
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(T(placeholder));  // shown in grey while the field is empty
    pick = new QToolButton(this);
    pick->setText("...");
    pick->setAccessibleName(T(caption) + " ...");
    test = new QToolButton(this);
    test->setText(T("Test"));
    test->setAccessibleName(T(caption) + " " + T("Test"));
    label(caption, edit, row, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(edit, 1);
    line->addWidget(pick);
    line->addWidget(test);
    grid->addLayout(line, row++, 1, 1, 3);
  };
  fileRow(edAccountProgram, btnEdAccountProgram, btnAccountProgramTest, "edAccountProgram", "&E-Mail Program:",
          "[Use Default Program]");
  fileRow(edSound, btnEdSound, btnAccountSoundTest, "edSound", "So&und:", "[Use Default Sound]");

  IntervalPanel = new QWidget(this);
  auto* interval = new QHBoxLayout(IntervalPanel);
  interval->setContentsMargins(0, 0, 0, 0);
  UpDownAccount = new QSpinBox(IntervalPanel);
  UpDownAccount->setObjectName("UpDownAccount");
  UpDownAccount->setRange(0, 999);
  auto* every = new QLabel(T("Chec&k for new mail every"), IntervalPanel);
  every->setBuddy(UpDownAccount);
  interval->addWidget(every);
  interval->addWidget(UpDownAccount);
  interval->addWidget(new QLabel(T("minutes."), IntervalPanel));
  btnNeverAccount = new QPushButton(T("Ne&ver"), IntervalPanel);
  btnNeverAccount->setObjectName("btnNeverAccount");
  interval->addWidget(btnNeverAccount);
  interval->addStretch(1);
  grid->addWidget(IntervalPanel, row++, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);

  auto* bottom = new QHBoxLayout;
  btnHelp = new QPushButton(T("&Help"), this);
  btnWizard = new QPushButton(T("Account Wizard"), this);
  btnWizard->setObjectName("btnWizard");
  btnImport = new QPushButton(T("Import Accounts..."), this);
  btnImport->setObjectName("btnImport");
  btnSave = new QPushButton(T("Save Account"), this);
  btnSave->setObjectName("btnSave");
  btnCancelAccount = new QPushButton(T("Cancel"), this);
  btnCancelAccount->setObjectName("btnCancelAccount");
  bottom->addWidget(btnHelp);
  bottom->addWidget(btnWizard);
  bottom->addWidget(btnImport);
  bottom->addStretch(1);
  bottom->addWidget(btnSave);
  bottom->addWidget(btnCancelAccount);
  layout->addLayout(bottom);
}

void TAccountsPage::ConnectEdits() {
  for (QLineEdit* edit : {edName, edServer, edPort, edSMTP, edSMTPPort, edLogin, edPassword, edAccountProgram, edSound})
    connect(edit, &QLineEdit::textEdited, this, &TAccountsPage::AccountEdited);
  for (QComboBox* box : {colAccount, cmbSMTPSecurity})
    connect(box, qOverload<int>(&QComboBox::activated), this, &TAccountsPage::AccountEdited);
  connect(cmbProtocol, qOverload<int>(&QComboBox::activated), this, &TAccountsPage::OnProtocolChosen);
  connect(cmbSecurity, qOverload<int>(&QComboBox::activated), this, &TAccountsPage::OnSecurityChosen);
  for (QCheckBox* box : {chkAccEnabled, chkSMTPAuth})
    connect(box, &QCheckBox::clicked, this, &TAccountsPage::AccountEdited);
  connect(UpDownAccount, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
    if (!FFilling) AccountEdited();
  });
  connect(btnNeverAccount, &QPushButton::clicked, this, [this] { UpDownAccount->setValue(0); });
  connect(tabAccounts, &QTabBar::currentChanged, this, &TAccountsPage::OnTabChanged);
  connect(actAddAccount, &QAction::triggered, this, [this] { AddAccount(); });
  connect(actDeleteAccount, &QAction::triggered, this, &TAccountsPage::DeleteAccountCommand);
  connect(actTestAccount, &QAction::triggered, this, &TAccountsPage::TestAccountCommand);
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveAccount(); });
  connect(btnCancelAccount, &QPushButton::clicked, this, &TAccountsPage::CancelEdit);
  connect(btnWizard, &QPushButton::clicked, this, &TAccountsPage::WizardRequested);
  connect(btnImport, &QPushButton::clicked, this, &TAccountsPage::ImportRequested);
  connect(btnHelp, &QPushButton::clicked, this, &TAccountsPage::HelpRequested);
  connect(btnEdAccountProgram, &QToolButton::clicked, this, &TAccountsPage::PickProgram);
  connect(btnEdSound, &QToolButton::clicked, this, &TAccountsPage::PickSound);
  connect(btnAccountProgramTest, &QToolButton::clicked, this, [this] { RunMailClient(FMain, SelectedTab() + 1); });
  connect(btnAccountSoundTest, &QToolButton::clicked, this, [this] {
    const std::string sound = S(edSound->text());
    FMain.UI.PlaySoundFile(sound.empty() ? FMain.Settings.Sound : sound);
  });
}

int TAccountsPage::SelectedTab() const { return tabAccounts->currentIndex(); }

void TAccountsPage::RebuildTabs() {
  const QSignalBlocker block(tabAccounts);
  const int selected = tabAccounts->currentIndex();
  while (tabAccounts->count() > 0) tabAccounts->removeTab(tabAccounts->count() - 1);
  for (int n = 1; n <= FMain.Accounts.Count(); ++n)
    tabAccounts->addTab(Icons::PopIcon(FMain.Account(n).Enabled ? popNoMail : popDisabled), Q(FMain.Account(n).Name));
  if (tabAccounts->count() > 0)
    tabAccounts->setCurrentIndex(selected >= 0 && selected < tabAccounts->count() ? selected : 0);
  FShownTab = tabAccounts->currentIndex();
  actDeleteAccount->setEnabled(tabAccounts->count() > 0);
  actTestAccount->setEnabled(tabAccounts->count() > 0);
}

void TAccountsPage::SetPageValues(const TAccountPageValues& v) {
  FFilling = true;
  edName->setText(Q(v.Name));
  edServer->setText(Q(v.Server));
  edSMTP->setText(Q(v.SMTPServer));
  edPort->setText(Q(v.PortText));
  edSMTPPort->setText(Q(v.SMTPPortText));
  cmbProtocol->setCurrentIndex(cmbProtocol->findText(Q(v.Protocol)));  // none when absent
  SelectKey(cmbSecurity, v.TLS);
  SelectKey(cmbSMTPSecurity, v.SMTPSecurity);
  chkSMTPAuth->setChecked(v.SMTPAuth);
  edLogin->setText(Q(v.Login));
  edPassword->setText(Q(v.Password));
  int colour = colAccount->findData(v.Color);
  if (colour < 0) {
    // A colour outside the list gets an entry of its own, named by its value.
    colAccount->addItem(Swatch(v.Color), Q(ColorToAccountText(v.Color)), v.Color);
    colour = colAccount->count() - 1;
  }
  colAccount->setCurrentIndex(colour);
  chkAccEnabled->setChecked(v.Enabled);
  edAccountProgram->setText(Q(v.MailProgram));
  edSound->setText(Q(v.Sound));
  UpDownAccount->setValue(v.Interval);
  FFilling = false;
}

TAccountPageValues TAccountsPage::PageValues() const {
  TAccountPageValues v;
  v.Name = S(edName->text());
  v.Server = S(edServer->text());
  v.SMTPServer = S(edSMTP->text());
  v.PortText = S(edPort->text());
  v.SMTPPortText = S(edSMTPPort->text());
  v.Protocol = S(cmbProtocol->currentText());
  v.Login = S(edLogin->text());
  v.Password = S(edPassword->text());
  v.Color = colAccount->currentData().toUInt();
  v.Enabled = chkAccEnabled->isChecked();
  v.MailProgram = S(edAccountProgram->text());
  v.Sound = S(edSound->text());
  v.Interval = UpDownAccount->value();
  v.TLS = S(cmbSecurity->currentData().toString());
  v.SMTPSecurity = S(cmbSMTPSecurity->currentData().toString());
  v.SMTPAuth = chkSMTPAuth->isChecked();
  return v;
}

void TAccountsPage::ShowAccountPage(int account) {
  if (account < 1 || account > FMain.Accounts.Count()) return;
  const TAccountPageValues v = AccountPageValues(FMain.Account(account));
  SetPageValues(v);
  // A negative port: the protocol needs no server and port.
  const bool hasServer = FMain.Account(account).Port >= 0;
  if (!hasServer) {
    edServer->clear();
    edPort->clear();
  }
  edServer->setEnabled(hasServer && chkAccEnabled->isEnabled());
  edPort->setEnabled(hasServer && chkAccEnabled->isEnabled());
  SetChanged(false);
}

void TAccountsPage::EnableAccountFields(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{chkAccEnabled, edName, edServer, edPort, edSMTP, edSMTPPort,
                                                    cmbProtocol, cmbSecurity, cmbSMTPSecurity, chkSMTPAuth, edLogin,
                                                    edPassword, colAccount, edAccountProgram, btnEdAccountProgram,
                                                    btnAccountProgramTest, edSound, btnEdSound, btnAccountSoundTest})
    w->setEnabled(enabled);
}

void TAccountsPage::ProtocolListChanged() {
  const QString current = cmbProtocol->currentText();
  FFilling = true;
  cmbProtocol->clear();
  for (const TProtocol& p : FMain.ProtocolList) cmbProtocol->addItem(Q(p.ProtocolName), p.DefaultPort);
  cmbProtocol->setCurrentIndex(cmbProtocol->findText(current));
  FFilling = false;
}

void TAccountsPage::ApplyOptions() { IntervalPanel->setVisible(FMain.Settings.TimerAccount); }

void TAccountsPage::SetChanged(bool changed) {
  FAccountChanged = changed;
  btnSave->setEnabled(changed);
  btnCancelAccount->setEnabled(changed);
}

void TAccountsPage::AccountEdited() {
  if (FFilling) return;
  SetChanged(AccountPageDiffers(FMain, SelectedTab(), PageValues()) || FAddingAccount);
}

void TAccountsPage::OnProtocolChosen(int row) {
  if (row >= 0 && row < static_cast<int>(FMain.ProtocolList.size())) {
    const int port = FMain.ProtocolList[row].DefaultPort;
    if (port < 0) {
      edServer->clear();
      edPort->clear();
      edServer->setEnabled(false);
      edPort->setEnabled(false);
    } else {
      edServer->setEnabled(true);
      edPort->setEnabled(true);
      edPort->setText(QString::number(port));
    }
  }
  AccountEdited();
}

void TAccountsPage::OnSecurityChosen(int row) {
  // TLS on connect has its own well-known port (995); the others use 110.
  const QString key = cmbSecurity->itemData(row).toString();
  if (key == "implicit" && edPort->text() == "110") edPort->setText("995");
  else if (key != "implicit" && edPort->text() == "995") edPort->setText("110");
  AccountEdited();
}

void TAccountsPage::OnTabChanged(int index) {
  if (index == FShownTab) return;
  if (FShownTab >= 0 && !OnTabChanging(FShownTab)) {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(FShownTab);  // Cancel: the switch does not happen
    return;
  }
  // Answering "No" for a pending account removed its tab: the index may have moved.
  index = tabAccounts->currentIndex();
  FShownTab = index;
  ShowAccountPage(index + 1);
  actDeleteAccount->setEnabled(index >= 0);
}

bool TAccountsPage::OnTabChanging(int from) {
  if (!FAccountChanged) return true;
  return AskSaveChanges();
}

bool TAccountsPage::AskSaveChanges() {
  const int answer = FMain.UI.ShowMessageDlg(Translate("Account Info changed.") + "\r\n" +
                                                 Translate("Do you want to save it?"),
                                             TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
  if (answer == mrYes) {
    // Save what the fields show for the account they belong to.
    const int selected = tabAccounts->currentIndex();
    {
      const QSignalBlocker block(tabAccounts);
      tabAccounts->setCurrentIndex(FShownTab);
    }
    const bool saved = SaveAccount();
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(selected);
    return saved;
  }
  if (answer == mrNo) {
    if (FAddingAccount) RemovePending();
    SetChanged(false);
    return true;
  }
  return false;
}

bool TAccountsPage::LeavePage() {
  if (!FAccountChanged) return true;
  if (!AskSaveChanges()) return false;
  ShowAccountPage(SelectedTab() + 1);
  return true;
}

void TAccountsPage::RemovePending() {
  RemovePendingAccount(FMain);
  FAddingAccount = false;
  {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->removeTab(tabAccounts->count() - 1);
  }
  FShownTab = tabAccounts->currentIndex();
  emit AccountsChanged();
}

bool TAccountsPage::AddAccount() {
  if (FAccountChanged && !AskSaveChanges()) return false;
  const int n = AddPendingAccount(FMain);
  FAddingAccount = true;
  {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->addTab(Icons::PopIcon(popNoMail), Q(Translate("NoName")));
    tabAccounts->setCurrentIndex(n - 1);
  }
  FShownTab = n - 1;
  EnableAccountFields(true);
  SetPageValues(NewAccountValues());
  edServer->setEnabled(true);
  edPort->setEnabled(true);
  SetChanged(true);
  actDeleteAccount->setEnabled(true);
  actTestAccount->setEnabled(true);
  edName->setFocus();
  edName->selectAll();
  emit AccountsChanged();
  return true;
}

bool TAccountsPage::ConfirmClearText(int account, const TAccountPageValues& v) {
  if (v.TLS != "off") return true;
  const TAccountItem& stored = FMain.Account(account);
  if (!FAddingAccount && stored.TLS == "off") return true;  // asked when it was chosen
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool offered = ServerOffersStls(v.Server, PortFromText(v.PortText),
                                        std::max(1, FMain.Settings.TimeOut) * 1000, &FMain.UI);
  QApplication::restoreOverrideCursor();
  if (!offered) return true;
  const std::string question =
      Translate("The server offers a secure connection (STLS), but the connection security is set to none.") +
      "\r\n" + Translate("Send the password in clear text anyway?");
  return FMain.UI.ShowMessageDlg(question, TMsgDlgType::Warning, mbYes | mbNo) == mrYes;
}

bool TAccountsPage::SaveAccount() {
  const int n = SelectedTab() + 1;
  if (n < 1 || n > FMain.Accounts.Count()) return false;
  const TAccountPageValues v = PageValues();
  if (!ConfirmClearText(n, v)) {
    SelectKey(cmbSecurity, "starttls");
    AccountEdited();
    return false;
  }
  ApplyAccountPage(FMain, n, v);
  FAddingAccount = false;
  const bool saved = ::SaveAccount(FMain, n);
  FMain.Changed(TStateChange::Accounts);
  tabAccounts->setTabText(n - 1, Q(FMain.Account(n).Name));
  tabAccounts->setTabIcon(n - 1, Icons::PopIcon(FMain.Account(n).Enabled ? popNoMail : popDisabled));
  emit AccountsChanged();
  FMain.UI.UpdateAccountTab(n, false);
  SetChanged(false);
  return saved;
}

void TAccountsPage::CancelEdit() {
  if (FAddingAccount) {
    RemovePending();
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(tabAccounts->count() - 1);
    FShownTab = tabAccounts->currentIndex();
  } else if (SelectedTab() >= 0) {
    LoadAccount(FMain, SelectedTab() + 1);
  }
  ShowAccountPage(SelectedTab() + 1);
  SetChanged(false);
  if (FMain.Accounts.Count() == 0) EnableAccountFields(false);
}

void TAccountsPage::DeleteAccountCommand() {
  if (FAddingAccount) {
    RemovePending();
    {
      const QSignalBlocker block(tabAccounts);
      tabAccounts->setCurrentIndex(tabAccounts->count() - 1);
    }
    FShownTab = tabAccounts->currentIndex();
    ShowAccountPage(SelectedTab() + 1);
    SetChanged(false);
    if (FMain.Accounts.Count() == 0) EnableAccountFields(false);
    return;
  }
  if (SelectedTab() < 0) return;
  if (!::DeleteAccount(FMain, SelectedTab() + 1)) return;
  RebuildTabs();
  {
    const QSignalBlocker block(tabAccounts);
    tabAccounts->setCurrentIndex(0);
  }
  FShownTab = 0;
  ShowAccountPage(1);
  emit AccountsChanged();
  emit AccountDeleted();
}

void TAccountsPage::TestAccountCommand() {
  const int n = SelectedTab() + 1;
  if (n < 1 || n > FMain.Accounts.Count()) return;
  // The page's values are tested on a copy: the stored account stays as it is.
  TAccountItem account;
  FMain.Account(n).AssignTo(account);
  StoreAccountValues(PageValues(), account);
  FMain.UI.SetBusyCursor(true);
  const TAccountTestResult result = TestAccount(FMain, account);
  FMain.UI.SetBusyCursor(false);
  ShowTextWindow(T("Connection Info"), Q(result.Report), 450, 250, this);
}

QString ChooseProgramCommand(QWidget* parent, const QString& current) {
  QFileDialog dialog(parent, T("E-Mail Program:"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);  // the filter below needs Qt's own dialog
  if (!current.isEmpty()) dialog.setDirectory(QFileInfo(current.section(' ', 0, 0).remove('"')).absolutePath());
  else dialog.setDirectory("/usr/share/applications");
  const QString allFiles = T("All files") + " (*)";
  dialog.setNameFilters({T("Programs and desktop entries") + " (*)", allFiles});
  dialog.setProxyModel(new TProgramFilter(&dialog));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, allFiles](const QString& filter) {
    dialog.setProxyModel(filter == allFiles ? nullptr : new TProgramFilter(&dialog));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString file = dialog.selectedFiles().first();
  if (file.endsWith(".desktop")) {
    // A desktop entry runs its Exec line, without its field codes.
    std::string text;
    if (ReadWholeFile(S(file), text)) {
      const QString command = Q(DesktopExecCommand(text));
      if (!command.isEmpty()) return command;
    }
  }
  return file.contains(' ') ? '"' + file + '"' : file;
}

QString ChooseSoundFile(QWidget* parent, const QString& current, const QString& soundsFolder) {
  const QString start = current.isEmpty() ? soundsFolder : QFileInfo(current).absolutePath();
  return QFileDialog::getOpenFileName(
      parent, T("So&und:").remove('&'), start,
      T("Sound files") + " (*.wav *.WAV *.ogg *.OGG *.flac *.FLAC);;" + T("All files") + " (*)");
}

void TAccountsPage::PickProgram() {
  const QString command = ChooseProgramCommand(this, edAccountProgram->text());
  if (command.isEmpty()) return;
  edAccountProgram->setText(command);
  AccountEdited();
}

void TAccountsPage::PickSound() {
  const QString file = ChooseSoundFile(this, edSound->text(), Q(FMain.FInstallFolder + "Sounds"));
  if (file.isEmpty()) return;
  edSound->setText(file);
  AccountEdited();
}
