/*
 * Builds the welcome dialog: a bold, enlarged title, two lines of introduction, a group of two
 * radio buttons with the import choice checked, a selectable label naming the settings file, and
 * OK and Cancel wired to accept and reject. The dialog only offers the choice; after exec returns
 * Accepted the caller reads rbImport or rbManual and starts the matching wizard.
 */
#include "ui/window/WelcomeForm.h"

#include "base/Product.h"
#include "model/Language.h"
#include "ui/common/LanguageUi.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TWelcomeForm::TWelcomeForm(const QString& settingsFile, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Welcome");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QString("Welcome to ") + ProductTitle, this);
  QFont font = title->font();
  font.setBold(true);
  // The title is 1.4 times the label's default size, so a 10-point default becomes 14 points.
  font.setPointSizeF(font.pointSizeF() * 1.4);
  title->setFont(font);
  layout->addWidget(title);
  auto* intro =
      new QLabel(("You currently have no e-mail accounts setup. In order to use the software "
                  "efficiently, you will need to setup your accounts. You can choose to do this "
                  "either automatically (for Thunderbird and Evolution accounts only) or manually."),
                 this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* please = new QLabel("Please take a moment to setup your e-mail accounts.", this);
  please->setWordWrap(true);
  layout->addWidget(please);

  auto* choice = new QGroupBox("Please select...", this);
  auto* choiceLayout = new QVBoxLayout(choice);
  rbImport = new QRadioButton("I use Thunderbird or Evolution as my e-mail client", choice);
  rbManual = new QRadioButton("I use another e-mail client", choice);
  // Import starts checked, and the two buttons share one group box, so they exclude each other and
  // exactly one is set when OK is pressed.
  rbImport->setChecked(true);
  choiceLayout->addWidget(rbImport);
  choiceLayout->addWidget(rbManual);
  layout->addWidget(choice);
  lblSettingsFile = new QLabel(this);
  lblSettingsFile->setObjectName("lblSettingsFile");
  lblSettingsFile->setWordWrap(true);
  // Mouse selection lets the user copy the settings file's path from the label.
  lblSettingsFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The sentence is translated with its place holder; the file name stays as it is.
  lblSettingsFile->setText(
      QString::fromStdString(Translate("Tarnwell keeps its settings in %1.")).arg(settingsFile));
  KeepUntranslated(lblSettingsFile);
  layout->addWidget(lblSettingsFile);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Width 460 with the height the layout asks for, so the wrapped texts are not cut off.
  resize(460, sizeHint().height());
}
