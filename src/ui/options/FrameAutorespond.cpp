#include "ui/options/FrameAutorespond.h"
#include "ui/common/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/AutorespondSettings.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"

namespace {

constexpr int kMaxShortText = 255;
constexpr int kMaxMessage = 4096;
}  // namespace

TframeAutorespond::TframeAutorespond(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  setObjectName("panelAutorespond");
  editSubject = new QLineEdit(this);
  editSubject->setObjectName("editSubject");
  editSubject->setMaxLength(kMaxShortText);
  memoMessage = new QPlainTextEdit(this);
  memoMessage->setObjectName("memoMessage");
  editID = new QLineEdit(this);
  editID->setObjectName("editID");
  editID->setMaxLength(kMaxShortText);
  btnNewID = new QPushButton(Tr("New ID"), this);
  btnNewID->setObjectName("btnNewID");
  btnSaveSettings = new QPushButton(Tr("Save Autorespond Settings"), this);
  btnSaveSettings->setObjectName("btnSaveSettings");

  auto* layout = new QVBoxLayout(this);
  // Each field is named by its label (its buddy), for screen readers and Alt+letter.
  auto labelFor = [this](const char* text, QWidget* field) {
    auto* label = new QLabel(Tr(text), this);
    label->setBuddy(field);
    return label;
  };
  layout->addWidget(labelFor("Subject:", editSubject));
  layout->addWidget(editSubject);
  layout->addWidget(labelFor("Message:", memoMessage));
  layout->addWidget(memoMessage, 1);
  layout->addWidget(labelFor("ID number (or text) required for correct reply:", editID));
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(editID, 1);
  idRow->addWidget(btnNewID);
  layout->addLayout(idRow);
  layout->addWidget(btnSaveSettings, 0, Qt::AlignRight);

  connect(editSubject, &QLineEdit::textChanged, this, &TframeAutorespond::memoMessageChange);
  connect(editID, &QLineEdit::textChanged, this, &TframeAutorespond::memoMessageChange);
  connect(memoMessage, &QPlainTextEdit::textChanged, this, &TframeAutorespond::memoMessageChange);
  connect(btnSaveSettings, &QPushButton::clicked, this, &TframeAutorespond::btnSaveSettingsClick);
  connect(btnNewID, &QPushButton::clicked, this, &TframeAutorespond::btnNewIDClick);
  LoadSettings();
}

void TframeAutorespond::LoadSettings() {
  FLoading = true;
  editSubject->setText(QString::fromStdString(FMain.Autorespond.Subject));
  editID->setText(QString::fromStdString(FMain.Autorespond.IDText));
  // The message keeps CR LF line ends; the memo shows plain line breaks.
  memoMessage->setPlainText(QString::fromStdString(FMain.Autorespond.Message).replace("\r\n", "\n"));
  FLoading = false;
  btnSaveSettings->setEnabled(false);
}

void TframeAutorespond::memoMessageChange() {
  if (FLoading) return;
  QString message = memoMessage->toPlainText();
  if (message.size() > kMaxMessage) {
    FLoading = true;
    message.truncate(kMaxMessage);
    memoMessage->setPlainText(message);
    FLoading = false;
  }
  // The next challenge uses the texts as they stand here, saved or not.
  FMain.Autorespond.Subject = editSubject->text().toStdString();
  FMain.Autorespond.IDText = editID->text().toStdString();
  FMain.Autorespond.Message = QString(message).replace("\n", "\r\n").toStdString();
  btnSaveSettings->setEnabled(true);
}

void TframeAutorespond::btnNewIDClick() {
  try {
    // Setting the text marks the page changed and applies the ID to the next challenge.
    editID->setText(QString::fromStdString(TAutorespondSettings::NewIDText()));
  } catch (const std::exception&) {
    // No random source: the ID stays as it is.
  }
}

void TframeAutorespond::btnSaveSettingsClick() {
  try {
    FMain.Autorespond.SaveToFile(AutorespondFileName(FMain.Paths));
    btnSaveSettings->setEnabled(false);
  } catch (const std::exception&) {
    // The file cannot be written: the button stays enabled so the user can try again.
  }
}
