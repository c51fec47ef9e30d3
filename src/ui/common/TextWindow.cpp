/*
 * A modal dialog that shows a text read-only, with a Close button under it. ShowTextWindow builds
 * it on the stack, runs it and lets it go when it closes.
 */
#include "ui/common/TextWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Language.h"

TTextWindow::TTextWindow(const QString& title, const QString& text, int width, int height, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TTextWindow");
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  memText = new QPlainTextEdit(this);
  memText->setObjectName("memText");
  memText->setReadOnly(true);
  // The text area takes the title as its accessible name, so screen readers announce what it
  // shows.
  memText->setAccessibleName(title);
  // Reports end their lines with CR LF; the window shows plain lines.
  QString shown = text;
  shown.replace("\r\n", "\n");
  memText->setPlainText(shown);
  // The stretch factor 1 gives every extra height to the text.
  layout->addWidget(memText, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnClose = new QPushButton(QString::fromStdString(Translate("Close")), this);
  btnClose->setObjectName("btnClose");
  // As the default button, Close answers Enter.
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(btnClose);
  layout->addLayout(row);
  resize(width, height);
}

void ShowTextWindow(const QString& title, const QString& text, int width, int height, QWidget* parent) {
  TTextWindow window(title, text, width, height, parent);
  window.exec();
}
