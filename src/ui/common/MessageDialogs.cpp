/*
 * Builds message boxes from a bitmask of button flags. Each button is tagged with its result code
 * as a property, and the escape and default buttons are chosen from the flags. The box's own texts
 * are translated while the message itself is left as given. ShowMessageDlg runs the box modally,
 * reads the result and deletes it. ShowMessageModeless shows a top-level box that deletes itself
 * when it finishes.
 */
#include "ui/common/MessageDialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "model/Language.h"
#include "ui/common/LanguageUi.h"

namespace {
const char kResultProperty[] = "modalResult";

// One row per button: its flag bit, English caption with accelerator marks, Qt role and the result
// code it reports.
struct TButtonKind {
  int Flag;
  const char* Caption;
  QMessageBox::ButtonRole Role;
  int Result;
};
// In the order the buttons appear.
const TButtonKind kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole, mrYes},
    {mbNo, "&No", QMessageBox::NoRole, mrNo},
    {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancel", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "&Abort", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "&Retry", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Yes to &All", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, "&Help", QMessageBox::HelpRole, mrNone},
};

QMessageBox::Icon IconOf(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}
}  // namespace

std::string MessageDlgTitle(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::Warning: return "Warning";
    case TMsgDlgType::Error: return "Error";
    case TMsgDlgType::Information: return "Information";
    case TMsgDlgType::Confirmation: return "Confirmation";
    default: return "Tarnwell";
  }
}

QMessageBox* BuildMessageDlg(const std::string& text, TMsgDlgType kind, int buttons, int helpContext,
                             QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setIcon(IconOf(kind));
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(text));
  box->setWindowTitle(QString::fromStdString(MessageDlgTitle(kind)));
  box->setProperty("helpContext", helpContext);
  // A flag set holding only mbHelp, or nothing at all, gets OK added. For example, mbHelp becomes
  // mbHelp|mbOK.
  if ((buttons & ~mbHelp) == 0) buttons |= mbOK;  // a dialog needs a way out
  QAbstractButton *escape = nullptr, *fallback = nullptr, *defaultButton = nullptr;
  for (const TButtonKind& k : kButtons) {
    if (!(buttons & k.Flag)) continue;
    QPushButton* b = box->addButton(QString::fromUtf8(k.Caption), k.Role);
    b->setProperty(kResultProperty, k.Result);
    if (k.Flag == mbCancel) escape = b;
    // Fallback and default are first matches in table order, where Yes precedes No and No precedes
    // OK. So mbYes|mbNo escapes with No and defaults to Yes, and mbOK|mbCancel escapes with
    // Cancel.
    if (!fallback && (k.Flag == mbNo || k.Flag == mbOK)) fallback = b;
    if (!defaultButton && (k.Flag == mbOK || k.Flag == mbYes)) defaultButton = b;
  }
  // Without Cancel, No or OK (for example, Retry|Ignore only), the escape button is set to null.
  box->setEscapeButton(escape ? escape : fallback);
  if (defaultButton) box->setDefaultButton(static_cast<QPushButton*>(defaultButton));
  // The message comes translated from the caller; only the dialog's own texts are translated.
  for (QLabel* l : box->findChildren<QLabel*>()) KeepUntranslated(l);
  // The box is walked as a non-main window, so the button captions pass through the table.
  TranslateForm(box);
  // The title is set straight from the translation of its English form, whatever the walk made of
  // it.
  box->setWindowTitle(TranslateQ(QString::fromStdString(MessageDlgTitle(kind))));
  return box;
}

int MessageDlgResult(const QMessageBox* box) {
  const QAbstractButton* b = box->clickedButton();
  // A box closed without a click reports the escape button's result. With no escape button it
  // reports mrNone, which is also what Help reports.
  if (!b) b = box->escapeButton();
  return b ? b->property(kResultProperty).toInt() : mrNone;
}

int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons, int helpContext, QWidget* parent) {
  QMessageBox* box = BuildMessageDlg(text, kind, buttons, helpContext, parent);
  box->exec();
  // The result is read before the box is deleted, because it lives on the clicked button.
  int result = MessageDlgResult(box);
  delete box;
  return result;
}

QMessageBox* ShowMessageModeless(const std::string& text, TMsgDlgType kind, int buttons, int helpContext) {
  QMessageBox* box = BuildMessageDlg(text, kind, buttons, helpContext, nullptr);
  box->setModal(false);
  box->setWindowModality(Qt::NonModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The box frees itself once closed or finished, so the returned pointer must not be used after
  // that.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
  box->show();
  box->raise();
  box->activateWindow();
  return box;
}
