/*
 * Builds and drives a four-page import dialog held in a QStackedWidget: a welcome, the source
 * choice, the account choice and a run page. NextClick walks the pages through ShowPageAt, and
 * reaching the last page calls RunImport at once. RunImport reads candidates with
 * ReadImportSources, adds them with ImportAccounts while a progress callback updates the bar and
 * the count, and then lists each result line. FResult and FFinished are the state shared by
 * RunImport, NextClick and Result(). Finish closes the dialog only after RunImport has set
 * FFinished.
 */
#include "ui/accounts/ImportWizard.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "commands/HelpCommand.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/QtText.h"

namespace {

// One title per page, looked up by page index in ShowPageAt. The number of entries must match
// kPageCount and the number of pages the constructor adds.
const char* const kTitles[] = {"Welcome", "Choose the mail program", "Which account should be processed?",
                               "Importing accounts"};
// The last index, kPageCount - 1 = 3, is the run page, and ShowPageAt, NextClick and BackClick all
// test against it.
constexpr int kPageCount = 4;

// Wrapping label used for each paragraph of page text, so long sentences fit the fixed dialog
// width.
QLabel* Text(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TImportWizardForm::TImportWizardForm(TPopMain& main, QWidget* parent) : QDialog(parent), FMain(main) {
  setWindowTitle("Account Import Wizard");
  auto* layout = new QVBoxLayout(this);
  lblTitle = new QLabel(this);
  QFont font = lblTitle->font();
  font.setBold(true);
  // The title is bold and 1.3 times the default size; for example, a 9-point font becomes 11.7
  // points.
  font.setPointSizeF(font.pointSizeF() * 1.3);
  lblTitle->setFont(font);
  lblTitle->setStyleSheet("color: #0000C0;");
  layout->addWidget(lblTitle);

  pages = new QStackedWidget(this);
  layout->addWidget(pages, 1);

  // 1: welcome, and that no password is imported.
  auto* welcome = new QWidget(pages);
  auto* wl = new QVBoxLayout(welcome);
  wl->addWidget(Text("Welcome to the Account Import Wizard.", welcome));
  wl->addWidget(
      Text("This wizard will allow you to easily setup your Tarnwell mail accounts by importing "
           "Thunderbird and Evolution e-mail accounts and preparing them for use within Tarnwell. "
           "Only POP3 accounts are imported; IMAP accounts and local folders are skipped.",
           welcome));
  auto* note = Text(
      "<span style='color:#C00000; font-weight:bold'>IMPORTANT NOTE:</span> "
      "This wizard does not import password information for any account. To properly setup "
      "and use an e-mail account within Tarnwell, you will need to re-enter the password for each account by "
      "yourself.",
      welcome);
  // Rich text, so the span markup colours and bolds the lead-in instead of showing as literal
  // tags.
  note->setTextFormat(Qt::RichText);
  wl->addWidget(note);
  wl->addStretch();
  pages->addWidget(welcome);

  // 2: the source.
  auto* source = new QWidget(pages);
  auto* sl = new QVBoxLayout(source);
  auto* sourceBox = new QGroupBox("Retrieve account information from...", source);
  auto* sbl = new QVBoxLayout(sourceBox);
  rbThunderbird = new QRadioButton("Thunderbird", sourceBox);
  rbEvolution = new QRadioButton("Evolution", sourceBox);
  // A doubled ampersand shows as a single "&" in Qt button text; a single one would mark the next
  // letter as a shortcut.
  rbBoth = new QRadioButton("Thunderbird && Evolution", sourceBox);
  rbGoa = new QRadioButton("GNOME Online Accounts", sourceBox);
  rbGoa->setObjectName("rbGoa");
  // The first source and all accounts are preselected, so Next works without any choice being
  // made.
  rbThunderbird->setChecked(true);
  for (QRadioButton* rb : {rbThunderbird, rbEvolution, rbBoth, rbGoa}) sbl->addWidget(rb);
  sl->addWidget(sourceBox);
  sl->addStretch();
  pages->addWidget(source);

  // 3: which accounts.
  auto* which = new QWidget(pages);
  auto* whl = new QVBoxLayout(which);
  auto* whichBox = new QGroupBox("Process these accounts...", which);
  auto* wbl = new QVBoxLayout(whichBox);
  rbDefaultOnly = new QRadioButton("Only default e-mail account", whichBox);
  rbAll = new QRadioButton("All e-mail accounts existing", whichBox);
  rbAll->setChecked(true);
  wbl->addWidget(rbDefaultOnly);
  wbl->addWidget(rbAll);
  whl->addWidget(whichBox);
  whl->addStretch();
  pages->addWidget(which);

  // 4: the import with its running count.
  auto* run = new QWidget(pages);
  auto* rl = new QVBoxLayout(run);
  lblProcessing = Text("Processing accounts, please wait...", run);
  rl->addWidget(lblProcessing);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("Total number of accounts imported:", run));
  lblCount = new QLabel("0", run);
  lblCount->setObjectName("lblCount");
  countRow->addWidget(lblCount);
  countRow->addStretch();
  rl->addLayout(countRow);
  lblSkipped = new QLabel(run);
  rl->addWidget(lblSkipped);
  pbImport = new QProgressBar(run);
  rl->addWidget(pbImport);
  lstLines = new QListWidget(run);
  // Each line is read whole: long ones wrap instead of running out of sight.
  lstLines->setWordWrap(true);
  lstLines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstLines->setResizeMode(QListView::Adjust);
  rl->addWidget(lstLines, 1);
  // Empty at first; RunImport fills it with the outcome.
  lblDone = Text("", run);
  // Plain text because the outcome can carry the error string from ReadImportSources, which must
  // not be read as markup.
  lblDone->setTextFormat(Qt::PlainText);
  rl->addWidget(lblDone);
  pages->addWidget(run);

  auto* buttons = new QHBoxLayout;
  btnHelp = new QPushButton("&Help", this);
  btnBack = new QPushButton("Back", this);
  btnNext = new QPushButton("Next", this);
  btnCancel = new QPushButton("Cancel", this);
  // Enter presses Next wherever the focus is, not the button that had it first.
  for (QPushButton* b : {btnHelp, btnBack, btnCancel}) b->setAutoDefault(false);
  btnNext->setDefault(true);
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnHelp, &QPushButton::clicked, this, [this] { HelpCommand(FMain, "accounts.html"); });
  connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Fixed 520 by 400 size; on the run page the list takes the stretch.
  setFixedSize(520, 400);
  // Translates the texts set above. ShowPageAt translates the titles and the Next/Finish caption
  // again each time the page changes.
  TranslateForm(this);
  ShowPageAt(0);
}

int TImportWizardForm::PageIndex() const { return pages->currentIndex(); }

// Shows page index and sets its title and buttons. The index must be 0 to kPageCount - 1 because
// it indexes kTitles.
void TImportWizardForm::ShowPageAt(int index) {
  pages->setCurrentIndex(index);
  lblTitle->setText(Q(Translate(kTitles[index])));
  // Back is enabled only on the middle pages. With four pages, index 1 and 2 enable it; index 0
  // has nothing before it, and index 3 is the run page, which cannot be left.
  btnBack->setEnabled(index > 0 && index < kPageCount - 1);
  btnNext->setText(Q(Translate(index == kPageCount - 1 ? "Finish" : "Next")));
}

// On the run page Next reads "Finish" and calls accept only once RunImport has set FFinished;
// before that a press does nothing. From page 2 the step to page 3 starts the import at once,
// after the page is shown, so its widgets are visible during the run.
void TImportWizardForm::NextClick() {
  const int index = PageIndex();
  if (index == kPageCount - 1) {
    if (FFinished) accept();
    return;
  }
  ShowPageAt(index + 1);
  if (index + 1 == kPageCount - 1) RunImport();
}

void TImportWizardForm::BackClick() {
  // Uses the same range as Back's enabled state, so a call from elsewhere cannot leave the run
  // page.
  if (PageIndex() > 0 && PageIndex() < kPageCount - 1) ShowPageAt(PageIndex() - 1);
}

// Runs the whole import synchronously on the run page and leaves the dialog with only Finish
// enabled.
void TImportWizardForm::RunImport() {
  btnNext->setEnabled(false);
  btnBack->setEnabled(false);
  // All three buttons are off during the run. Cancel stays off afterwards, so Finish is the only
  // button that closes the dialog.
  btnCancel->setEnabled(false);
  pbImport->setVisible(true);
  pbImport->setValue(0);
  lstLines->clear();
  lblDone->clear();
  lblCount->setText("0");
  lblSkipped->clear();
  // Cleared so that Result() and the counts below describe only this run. On a read failure it
  // stays empty and the labels show 0 imported and 0 skipped.
  FResult = {};

  // Copies the public Request, so its paths are used while From and DefaultOnly are set from the
  // radio buttons without changing the member.
  TImportRequest request = Request;
  // The first checked button among the three tested decides; when none of them is checked, the
  // source falls back to TImportFrom::Thunderbird.
  request.From = rbEvolution->isChecked() ? TImportFrom::Evolution
                 : rbBoth->isChecked()    ? TImportFrom::Both
                 : rbGoa->isChecked()     ? TImportFrom::Goa
                                          : TImportFrom::Thunderbird;
  request.DefaultOnly = rbDefaultOnly->isChecked();
  std::vector<TImportCandidate> candidates;
  std::vector<std::string> notes;
  std::string error;
  QString outcome;
  // On a failed read nothing is imported, and the error text goes into the outcome sentence.
  if (!ReadImportSources(request, candidates, notes, error)) {
    outcome = QString("No account was imported: %1.").arg(QString::fromStdString(error));
  } else {
    // The notes from the read are listed first, each prefixed with "left out: ".
    for (const std::string& n : notes) lstLines->addItem(QString::fromStdString("left out: " + n));
    // ImportAccounts returns false when it did not run. The result lines are listed either way.
    const bool ran = ImportAccounts(FMain, candidates, request.DefaultOnly, FResult,
                                    [this](int done, int total, int imported) {
                                      // The maximum is reset on each call, so a total that changes
                                      // mid-run is followed. For example, done 3, total 7,
                                      // imported 2 shows the bar at 3 of 7 and the count "2".
                                      pbImport->setMaximum(total);
                                      pbImport->setValue(done);
                                      lblCount->setText(QString::number(imported));
                                      // Lets the bar and the count repaint during the blocking
                                      // loop while keeping clicks and keys out.
                                      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                    });
    for (const TImportLine& line : FResult.Lines)
      lstLines->addItem(QString::fromStdString(DescribeImportLine(line)));
    // Outcomes are chosen in this order: not run, then nothing imported, then the Goa source,
    // which keeps no password, and otherwise the reminder to re-enter passwords.
    if (!ran)
      outcome =
          "Accounts cannot be imported while a check, a deletion or a preview runs. "
          "Try again when it has finished.";
    else if (FResult.Imported == 0)
      outcome = "No new POP3 account was found to import.";
    else if (request.From == TImportFrom::Goa)
      outcome =
          "The accounts have been imported successfully. They sign in through GNOME Online Accounts at "
          "each check: no password is stored here.";
    else
      outcome =
          "The accounts have been imported successfully. Do not forget to re-enter the necessary "
          "password for each account you have just created!\nThe imported accounts stay disabled "
          "until you enter the password and enable them on the Account Settings page.";
  }
  // Set again from FResult so the count is right on the read-failure path as well, where no
  // callback ran.
  lblCount->setText(QString::number(FResult.Imported));
  lblSkipped->setText(Q(Translate("Accounts skipped:")) + " " + QString::number(FResult.Skipped));
  lblProcessing->setText(Q(Translate("Finished!")));
  pbImport->setVisible(false);
  lblDone->setText(outcome);
  // From here on, NextClick accepts the dialog.
  FFinished = true;
  btnNext->setText(Q(Translate("Finish")));
  btnNext->setEnabled(true);
}
