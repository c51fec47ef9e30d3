/*
 * Builds the non-modal connection-error dialog in code. It has a bold heading, a selectable
 * plain-text account line that SetError fills, three numbered reasons each beside a standard style
 * icon, and an OK button that accepts. The reasons go through Translate before they are shown, and
 * both they and the account line are marked untranslated.
 */
#include "ui/window/ConnectionErrorForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "model/Language.h"
#include "ui/common/LanguageUi.h"

TfrmConnectionError::TfrmConnectionError(QWidget* parent) : QDialog(parent) {
  setObjectName("frmConnectionError");
  setWindowTitle("Connection Error");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Connection Error", this);
  QFont font = heading->font();
  font.setBold(true);
  // The heading is 1.4 times the default point size, so 9 pt becomes 12.6 pt.
  font.setPointSizeF(font.pointSizeF() * 1.4);
  heading->setFont(font);
  layout->addWidget(heading);

  lblAccount = new QLabel(this);
  lblAccount->setObjectName("lblAccount");
  lblAccount->setTextFormat(Qt::PlainText);  // server replies are never read as markup
  lblAccount->setWordWrap(true);
  lblAccount->setTextInteractionFlags(Qt::TextSelectableByMouse);
  KeepUntranslated(lblAccount);  // the server's own words
  layout->addWidget(lblAccount);

  auto* intro = new QLabel("You are getting this support window for one of the following reasons:", this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  const char* const reasons[] = {
      "You are not connected to the Internet at this time.",
      "You have entered incorrect information as your account settings. Please, click the "
      "Account Settings button to your right and verify your settings are correct.",
      "If step 1&2 are correct please call your ISP to make sure you have the right account "
      "information and they are not having server trouble"};
  const QStyle::StandardPixmap icons[] = {QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogDetailedView,
                                          QStyle::SP_MessageBoxInformation};
  auto* grid = new QGridLayout;
  // The count of 3 matches both the reasons and the icons arrays, which are indexed together.
  for (int i = 0; i < 3; ++i) {
    auto* icon = new QLabel(this);
    // Each icon is rendered at 32 by 32 pixels from the current style.
    icon->setPixmap(style()->standardIcon(icons[i]).pixmap(32, 32));
    // Numbered here, so the reason itself is what the language file translates.
    auto* text =
        new QLabel(QString("%1. %2").arg(i + 1).arg(QString::fromStdString(Translate(reasons[i]))), this);
    KeepUntranslated(text);
    text->setWordWrap(true);
    grid->addWidget(icon, i, 0, Qt::AlignTop);
    grid->addWidget(text, i, 1);
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);

  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);
  // The width is fixed at 460, while the height follows the layout's preferred height.
  resize(460, sizeHint().height());
}

void TfrmConnectionError::SetError(const QString& account, const QString& error) {
  // Whitespace around the error is dropped, and with an empty account name only the error shows.
  // For example, "Home" and " timeout\n" give "Home: timeout".
  lblAccount->setText(account.isEmpty() ? error.trimmed() : account + ": " + error.trimmed());
}
