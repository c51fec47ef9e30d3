/*
 * Runs a four-page wizard that fills in a new account added on the accounts page. The constructor
 * has TAccountsPage add a pending account, then loads its values and the allow and block lists.
 * TAccountFields holds the account widgets, and Values reads them back with Enabled forced on.
 * Finish writes the values through the page, saves the account and the lists, and starts a check.
 * reject asks first and deletes the pending account unless FClosing is set. Test and sign-in both
 * act on the last account, which is the pending one.
 */
#include "ui/accounts/frmSetup.h"
#include "ui/common/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "check/AccountCheck.h"
#include "check/AccountTest.h"
#include "check/CheckScheduler.h"
#include "commands/AccountEdit.h"
#include "commands/HelpCommand.h"
#include "commands/MailClient.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/Lists.h"
#include "ui/accounts/AccountFields.h"
#include "ui/accounts/AccountTestRun.h"
#include "ui/accounts/AccountsPage.h"
#include "ui/accounts/SignInButton.h"
#include "ui/common/Icons.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/TextWindow.h"

namespace {

const char* const kStepTitles[] = {"Welcome", "Set-Up Your Account", "Allow/Block Lists", "Wizard Complete"};

QLabel* StepText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// Joins the list's entries one per line for the text box.
QString Lines(const TAddressList& list) {
  QStringList lines;
  for (const std::string& entry : list.Entries()) lines << Q(entry);
  return lines.join('\n');
}

// Reads a text box back into entries. Each line is trimmed and blank lines are dropped, so "  a@x
// \n\n b@y" gives {"a@x", "b@y"}.
std::vector<std::string> Entries(const QPlainTextEdit* box) {
  std::vector<std::string> out;
  for (const QString& line : box->toPlainText().split('\n')) {
    const QString entry = line.trimmed();
    if (!entry.isEmpty()) out.push_back(S(entry));
  }
  return out;
}
}  // namespace

TformSetup::TformSetup(TPopMain& main, TAccountsPage& page, QWidget* parent)
    : QDialog(parent), FMain(main), FPage(page) {
  setObjectName("TformSetup");
  setWindowTitle("Account Wizard");
  CreateWidgets();
  // The pending "NoName" account the wizard fills in.
  if (FMain.Accounts.Count() == 0) FPage.ForgetChanges();
  FPage.AddAccount();
  // The fields start from the page's values for the new account.
  FFields->SetValues(FPage.PageValues());
  memAllow->setPlainText(Lines(FMain.Lists.Allow));
  memBlock->setPlainText(Lines(FMain.Lists.Block));
  TranslateForm(this);
  ShowPageIndex(0);
  // Uses the natural size, but never smaller than 560 by 440.
  setFixedSize(sizeHint().expandedTo(QSize(560, 440)));
}

void TformSetup::CreateWidgets() {
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setPixmap(Icons::PopIcon(0).pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  top->addWidget(picture);
  auto* right = new QVBoxLayout;
  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  QFont font = lblTitle->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  lblTitle->setFont(font);
  lblTitle->setStyleSheet("color: #0000C0;");
  right->addWidget(lblTitle);
  Pages = new QStackedWidget(this);
  right->addWidget(Pages, 1);
  top->addLayout(right, 1);
  outer->addLayout(top, 1);

  // Page 1: welcome.
  auto* welcome = new QWidget(Pages);
  auto* w = new QVBoxLayout(welcome);
  w->addWidget(StepText("Welcome to Account Wizard", welcome));
  w->addWidget(StepText("Please take a moment to setup your e-mail account using our easy, four-step wizard.",
                        welcome));
  w->addWidget(StepText(
      "After this wizard completes, you will instantly be able to access your e-mail messages!", welcome));
  w->addStretch(1);
  w->addWidget(StepText("Press the Next button to go to the next step.", welcome));
  Pages->addWidget(welcome);

  // Page 2: the account.
  auto* account = new QWidget(Pages);
  auto* a = new QVBoxLayout(account);
  a->addWidget(StepText("Configure your account", account));
  FFields = new TAccountFields(FMain, TAccountFieldsLayout::Wizard, account);
  // Aliases of the TAccountFields widgets, so the dialog exposes the same fields by name.
  edName = FFields->edName;
  edServer = FFields->edServer;
  edPort = FFields->edPort;
  edSMTP = FFields->edSMTP;
  edSMTPPort = FFields->edSMTPPort;
  cmbProtocol = FFields->cmbProtocol;
  cmbSecurity = FFields->cmbSecurity;
  edLogin = FFields->edLogin;
  edPassword = FFields->edPassword;
  colAccount = FFields->colAccount;
  edProgram = FFields->edProgram;
  edSound = FFields->edSound;
  chkEnabled = FFields->chkEnabled;
  a->addWidget(FFields);
  btnTest = new QPushButton("Test", account);
  btnTest->setObjectName("btnTest");
  btnTest->setAccessibleName("Test Account");
  btnTest->setAutoDefault(false);  // Enter stays with Next
  // The sign-in acts on the pending account (the last one) with what the fields say now,
  // so the provider sees the login typed and the account is saved with it.
  btnSignIn = new TSignInButton(
      FMain,
      [this] {
        // Count is the pending account's number. It is 0 when there is none, which the button
        // treats as no account.
        const int n = FMain.Accounts.Count();
        // The fields are stored into the account first, so the sign-in and its save use what is
        // typed now.
        if (n >= 1) StoreAccountValues(Values(), FMain.Account(n));
        return n;
      },
      account);
  btnSignIn->setAutoDefault(false);
  auto* testRow = new QHBoxLayout;
  testRow->addWidget(btnSignIn);
  testRow->addStretch(1);
  testRow->addWidget(btnTest);
  a->addLayout(testRow);
  connect(btnTest, &QPushButton::clicked, this, &TformSetup::TestClick);
  Pages->addWidget(account);

  // Page 3: the lists.
  auto* lists = new QWidget(Pages);
  auto* l = new QVBoxLayout(lists);
  auto* boxes = new QHBoxLayout;
  // Builds one captioned list column. box is a reference, so the member pointer passed in receives
  // the new editor.
  auto listBox = [&](QPlainTextEdit*& box, const char* name, const char* label) {
    auto* column = new QVBoxLayout;
    auto* caption = new QLabel(label, lists);
    box = new QPlainTextEdit(lists);
    box->setObjectName(name);
    // The accessible name drops the colon; for example, "Allow list:" becomes "Allow list".
    box->setAccessibleName(QString(label).remove(':'));
    // The buddy lets the caption's shortcut move focus into the box.
    caption->setBuddy(box);
    column->addWidget(caption);
    column->addWidget(box, 1);
    boxes->addLayout(column);
  };
  listBox(memAllow, "memAllow", "Allow list:");
  listBox(memBlock, "memBlock", "Block list:");
  l->addLayout(boxes, 1);
  l->addWidget(StepText("Press Next to continue, or Back to return.", lists));
  Pages->addWidget(lists);

  // Page 4: complete.
  auto* done = new QWidget(Pages);
  auto* d = new QVBoxLayout(done);
  d->addWidget(StepText("Wizard is complete!", done));
  d->addWidget(
      StepText("You have successfully completed the Account Wizard. You may now press Finish to continue and "
               "let Tarnwell check your e-mail account for new messages.",
               done));
  d->addStretch(1);
  d->addWidget(StepText("Press Finish to start searching for new e-mail!", done));
  Pages->addWidget(done);

  auto* buttons = new QHBoxLayout;
  btnHelp = new QPushButton("&Help", this);
  btnBack = new QPushButton("Back", this);
  btnNext = new QPushButton("Next", this);
  btnCancel = new QPushButton("Cancel", this);
  btnNext->setObjectName("btnNext");
  btnBack->setObjectName("btnBack");
  btnCancel->setObjectName("btnCancel");
  // Enter presses Next wherever the focus is, not the button that had it first.
  for (QPushButton* b : {btnHelp, btnBack, btnCancel}) b->setAutoDefault(false);
  btnNext->setDefault(true);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  // The program's own help page about accounts and this wizard.
  connect(btnHelp, &QPushButton::clicked, this, [this] { HelpCommand(FMain, "accounts.html"); });
  connect(btnBack, &QPushButton::clicked, this, &TformSetup::BackClick);
  connect(btnNext, &QPushButton::clicked, this, &TformSetup::NextClick);
  connect(btnCancel, &QPushButton::clicked, this, &TformSetup::reject);
}

int TformSetup::PageIndex() const { return Pages->currentIndex(); }

// Shows page index with its title and buttons. The index is used in kStepTitles, so it must stay
// below that array's four entries.
void TformSetup::ShowPageIndex(int index) {
  Pages->setCurrentIndex(index);
  lblTitle->setText(Q(Translate(kStepTitles[index])));
  // On the last page Next becomes Finish and Cancel is disabled. Back is enabled on every page
  // except the first.
  const bool last = index == Pages->count() - 1;
  btnNext->setText(Q(Translate(last ? "Finish" : "Next")));
  btnCancel->setEnabled(!last);
  btnBack->setEnabled(index > 0);
  // The account page refreshes the sign-in button for the last account and puts focus on the name
  // field.
  if (index == 1) {
    btnSignIn->ShowAccount(FMain.Accounts.Count());
    edName->setFocus();
  }
}

void TformSetup::NextClick() {
  // On the last page, Next finishes instead of stepping.
  if (PageIndex() == Pages->count() - 1) {
    Finish();
    return;
  }
  ShowPageIndex(PageIndex() + 1);
}

void TformSetup::BackClick() {
  if (PageIndex() > 0) ShowPageIndex(PageIndex() - 1);
}

TAccountPageValues TformSetup::Values() const {
  // Starts from the page's current values, so fields the wizard does not show keep their values;
  // the wizard always enables the account.
  TAccountPageValues v = FFields->Values(FPage.PageValues());  // keeps what the wizard does not show
  v.Enabled = true;
  return v;
}

void TformSetup::TestClick() {
  // The pending account the wizard fills in is the last one: tested on a copy with the
  // fields' values, keeping what the fields do not show (its sign-in, its certificate).
  TAccountItem account;
  const int n = FMain.Accounts.Count();
  // With no account, the copy stays a default TAccountItem and id stays 0.
  if (n >= 1) FMain.Account(n).AssignTo(account);
  StoreAccountValues(Values(), account);
  const int id = n >= 1 ? FMain.Account(n).Id : 0;
  // The certificate the test returns is trusted on the real account, which is found again by its
  // Id.
  const std::string trusted = RunAccountTest(FMain, account, this);
  TrustAccountCertificate(FMain, FMain.Accounts.NumberOf(id), trusted, true);
}

void TformSetup::Finish() {
  // The account number is read after SetPageValues and before SaveAccount, so the check below
  // targets the saved account.
  FPage.SetPageValues(Values());
  const int n = FMain.Accounts.Count();
  // A failed save only warns; the lists are still saved and the wizard still closes.
  if (!FPage.SaveAccount()) QMessageBox::warning(this, "Warning", "Unable to save account information.");
  FMain.Lists.Allow.Assign(Entries(memAllow));
  FMain.Lists.Block.Assign(Entries(memBlock));
  // A failing list save is shown in a message box, and the wizard closes anyway.
  try {
    SaveLists(FMain);
  } catch (const std::exception& e) {
    FMain.UI.ShowMessageDlg(e.what(), TMsgDlgType::Error, mbOK);
  }
  FMain.Changed(TStateChange::Lists);
  // Set before accept, so any later reject closes without asking.
  FClosing = true;
  accept();
  // On the first run every account is checked and the flag is cleared. Otherwise only the new
  // account is checked, if its number is still valid.
  if (FMain.Run.FirstRun) {
    FMain.Run.FirstRun = false;
    CheckAllAccounts(FMain);
  } else if (n >= 1 && n <= FMain.Accounts.Count()) {
    CheckAccount(FMain, n, true);
  }
}

void TformSetup::reject() {
  // After Finish or a confirmed close, the rejection goes straight through.
  if (FClosing) {
    QDialog::reject();
    return;
  }
  // Any answer other than Yes keeps the wizard open with the pending account.
  if (QMessageBox::question(this, "Wizard Not Complete", "Are you sure you want to close the wizard?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  FPage.DeleteAccountCommand();  // removes the pending account
  FClosing = true;
  QDialog::reject();
}
