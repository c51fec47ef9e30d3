/*
 * Builds the start-up password dialog, whose masked field the caller reads through Password after
 * exec. Each time it is shown, it centres itself on the primary screen, comes to the front, puts
 * the focus in the field and emits Shown.
 */
#include "ui/window/frmPassword.h"

#include "base/Product.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmPassword::TfrmPassword(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString(ProductTitle) + " - Password");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel("Please enter the password to open Tarnwell 1.0", this);
  layout->addWidget(prompt);
  edPass = new QLineEdit(this);
  prompt->setBuddy(edPass);  // the field is named by the prompt
  edPass->setObjectName("edPass");
  edPass->setEchoMode(QLineEdit::Password);
  layout->addWidget(edPass);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Returns the text exactly as typed; comparing it with the stored password is the caller's job.
QString TfrmPassword::Password() const { return edPass->text(); }

void TfrmPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Moving by the difference of the two centres puts the dialog's middle on the screen's middle;
  // without a primary screen it stays where the system placed it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
  raise();
  activateWindow();
  edPass->setFocus();
  emit Shown();
}
