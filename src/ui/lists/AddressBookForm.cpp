/*
 * A two-page wizard that imports contact addresses into the allow list. The welcome page chooses
 * the source; "Next >" gathers the sources and turns to the finish page. It then runs RunImport in
 * the same call. RunImport processes pending events from its progress callback, so Exit, the close
 * box or Escape reach reject, which only sets FStopRequested while FImporting is true. Afterwards
 * the lists are reported changed and saved, the counts are shown, and a pending stop closes the
 * wizard. FCounts adds up over all sources.
 */
#include "ui/lists/AddressBookForm.h"
#include "ui/common/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "model/Language.h"
#include "state/PopMain.h"
#include "store/Lists.h"
#include "ui/common/Icons.h"

namespace {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = WrappedLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  // Headings are a quarter larger than the label's normal font.
  f.setPointSizeF(f.pointSizeF() * 1.25);
  label->setFont(f);
  return label;
}

// The picture on the left: an address card over a blue band.
QPixmap SidePicture() {
  QPixmap picture(120, 300);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, 300);
  band.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
  band.setColorAt(1, QColor(0x5b, 0x8f, 0xd0));
  p.fillRect(picture.rect(), band);
  p.setPen(QPen(QColor(0x22, 0x22, 0x22), 2));
  p.setBrush(QColor(0xfa, 0xfa, 0xf2));
  p.drawRoundedRect(QRectF(20, 40, 80, 60), 6, 6);
  p.setBrush(QColor(0x8a, 0xa4, 0xc8));
  p.drawEllipse(QRectF(30, 52, 22, 22));
  p.drawRect(QRectF(60, 56, 30, 4));
  p.drawRect(QRectF(60, 68, 24, 4));
  p.drawRect(QRectF(30, 84, 60, 4));
  // The 32 px icon is centred in the 120 px picture: (120 - 32) / 2 = 44.
  p.drawPixmap(44, 120, Icons::CommandIcon(Icons::cmdAllow).pixmap(32, 32));
  return picture;
}

QStringList ChooseWithDialog(QWidget* parent) {
  // The file dialog starts in the home folder and accepts several files at once.
  return QFileDialog::getOpenFileNames(
      parent, Tr("Import Address Book"), QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
      Tr("vCard files") + " (*.vcf *.vcard *.VCF);;" + Tr("All Files") + " (*)");
}

}  // namespace

// The default chooser is the file dialog above; replacing it changes every wizard created
// afterwards.
std::function<QStringList(QWidget*)> TAddressBookForm::ChooseVCardFiles = ChooseWithDialog;

TAddressBookForm::TAddressBookForm(TPopMain& main, QWidget* parent) : QDialog(parent), FMain(main) {
  setObjectName("AddressBookForm");
  setWindowTitle(Tr("Address Book Import Wizard"));

  auto* picture = new QLabel(this);
  picture->setPixmap(SidePicture());
  picture->setAlignment(Qt::AlignTop);

  // Page 0 is the welcome page and the last page (1) is the finish page; btnNextClick tells them
  // apart by index.
  Pages = new QStackedWidget(this);

  // "Welcome"
  auto* welcome = new QWidget(Pages);
  welcome->setObjectName("Welcome");
  auto* w = new QVBoxLayout(welcome);
  w->addWidget(Heading(Tr("Welcome to the Address Book Import Wizard"), welcome));
  w->addWidget(
      WrappedLabel(Tr("This wizard will help you import your address book automatically and populate the "
                      "allow list. Please choose your current e-mail client:"),
                   welcome));
  auto* Group = new QGroupBox(welcome);
  Group->setObjectName("Group");
  auto* g = new QVBoxLayout(Group);
  rbVCard = new QRadioButton(Tr("vCard files (.vcf) exported by any address book or phone"), Group);
  rbVCard->setObjectName("rbVCard");
  rbThunderbird = new QRadioButton(Tr("Thunderbird"), Group);
  rbThunderbird->setObjectName("rbThunderbird");
  rbVCard->setChecked(true);
  g->addWidget(rbVCard);
  g->addWidget(rbThunderbird);
  w->addWidget(Group);
  w->addWidget(WrappedLabel(Tr("When you are ready, press the Next button to continue."), welcome));
  w->addStretch();
  Pages->addWidget(welcome);

  // "Finish"
  auto* finish = new QWidget(Pages);
  finish->setObjectName("Finish");
  auto* f = new QVBoxLayout(finish);
  lblHeading = Heading(Tr("Please wait, work in progress..."), finish);
  lblHeading->setObjectName("lblHeading");
  f->addWidget(lblHeading);
  PBar = new QProgressBar(finish);
  PBar->setObjectName("PBar");
  // A range of 0..1 at 0 shows an empty bar until the first source sets its own range.
  PBar->setRange(0, 1);
  PBar->setValue(0);
  PBar->setAccessibleName(Tr("Progress"));
  f->addWidget(PBar);
  auto* countRow = new QHBoxLayout;
  auto* countCaption = new QLabel(Tr("Total number of contacts imported:"), finish);
  lblStatus = new QLabel("0", finish);
  lblStatus->setObjectName("lblStatus");
  // The caption names the count label for keyboard and screen-reader users.
  countCaption->setBuddy(lblStatus);
  countRow->addWidget(countCaption);
  countRow->addWidget(lblStatus);
  countRow->addStretch();
  f->addLayout(countRow);
  // Shown once an import skipped values that are not addresses ("bob at nowhere").
  lblSkipped = WrappedLabel("", finish);
  lblSkipped->setObjectName("lblSkipped");
  lblSkipped->setVisible(false);
  f->addWidget(lblSkipped);
  lblCompleted = WrappedLabel(
      Tr("The wizard has been completed successfully. You may now press Finish to close the wizard."),
      finish);
  lblCompleted->setObjectName("lblCompleted");
  lblCompleted->setVisible(false);
  f->addWidget(lblCompleted);
  f->addStretch();
  Pages->addWidget(finish);

  btnExit = new QPushButton(Tr("Exit"), this);
  btnExit->setObjectName("btnExit");
  btnBack = new QPushButton(Tr("< Back"), this);
  btnBack->setObjectName("btnBack");
  // The Back button stays hidden; nothing here shows it.
  btnBack->setVisible(false);
  btnNext = new QPushButton(Tr("Next >"), this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  // Exit goes through the reject override, so during an import it asks for a stop instead of
  // closing.
  connect(btnExit, &QPushButton::clicked, this, &TAddressBookForm::reject);
  connect(btnNext, &QPushButton::clicked, this, &TAddressBookForm::btnNextClick);

  auto* right = new QVBoxLayout;
  right->addWidget(Pages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnExit);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(picture);
  layout->addLayout(right, 1);

  // A fixed-size dialog in the middle of the screen.
  resize(520, 320);
  // The size is fixed at 520×320, or larger where the layout's size hint needs more in either
  // direction.
  setFixedSize(size().expandedTo(sizeHint()));
  // Centred on the parent's screen, or on the primary screen when there is no parent.
  if (QScreen* s = parent ? parent->screen() : QApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TAddressBookForm::btnNextClick() {
  // Events are processed during the import, so clicks that arrive meanwhile are ignored.
  if (FImporting) return;
  // On the finish page the button reads "Finish" and closes the wizard as accepted.
  if (Pages->currentIndex() == Pages->count() - 1) {  // the caption is "Finish"
    accept();
    return;
  }
  std::vector<TContactSource> sources;
  if (rbVCard->isChecked()) {
    const QStringList files = ChooseVCardFiles(this);
    if (files.isEmpty()) return;  // no file chosen: stay on the welcome page
    for (const QString& file : files) sources.push_back({TContactSourceKind::VCardFile, file.toStdString()});
  } else {
    // A Thunderbird source has no path.
    sources.push_back({TContactSourceKind::Thunderbird, ""});
  }
  Pages->setCurrentIndex(Pages->count() - 1);
  // Both buttons stay off while importing; the close box and Escape still reach reject.
  btnExit->setEnabled(false);
  btnNext->setEnabled(false);
  RunImport(sources);

  // The lists page shows the lists again and both files are written, also after an
  // error or a stop: what was added stays.
  FMain.Changed(TStateChange::Lists);
  try {
    SaveLists(FMain);
  } catch (const std::exception& e) {
    Warn(e.what());
  }
  if (FCounts.Skipped > 0) {
    lblSkipped->setText(Tr("Skipped, because they are not e-mail addresses:") + " " +
                        QString::number(FCounts.Skipped));
    lblSkipped->setVisible(true);
  }
  lblCompleted->setVisible(true);
  lblHeading->setText(Tr("Finished!"));
  btnNext->setText(Tr("Finish"));
  btnNext->setEnabled(true);
  // After a stop request the wizard closes now, once the addresses are saved; QDialog::reject is
  // called directly, not through the override.
  if (FStopRequested) QDialog::reject();
}

void TAddressBookForm::RunImport(const std::vector<TContactSource>& sources) {
  FImporting = true;
  for (const TContactSource& source : sources) {
    const TSourceContacts read = ReadContactSource(source);
    // The bar counts the contacts of one source at a time; an empty source still gets a range of
    // 0..1.
    PBar->setRange(0, std::max<int>(1, static_cast<int>(read.Contacts.size())));
    PBar->setValue(0);
    const bool finished = AddContacts(FMain.Lists.Allow, read.Contacts, FCounts, [this](int done) {
      PBar->setValue(done);
      lblStatus->setText(QString::number(FCounts.Imported));
      // Events are handled here so that a stop request can arrive; returning false tells
      // AddContacts to stop.
      FMain.UI.ProcessMessages();
      return !FStopRequested;
    });
    lblStatus->setText(QString::number(FCounts.Imported));
    // After a stop, the remaining sources are not read.
    if (!finished) break;
    // A source's read error is shown after the contacts it yielded have been added, and the
    // sources after it are skipped.
    if (!read.Error.empty()) {
      Warn(read.Error);
      break;
    }
  }
  if (PBar->value() == 0 && PBar->maximum() == 1 && !FStopRequested)
    PBar->setValue(1);  // an empty book is done too
  FImporting = false;
}

void TAddressBookForm::Warn(const std::string& text) {
  QMessageBox::warning(this, "Warning", QString::fromStdString(text));
}

// The close itself happens in btnNextClick once the import returns.
void TAddressBookForm::reject() {
  if (FImporting) {
    FStopRequested = true;
    return;
  }
  QDialog::reject();
}
