#pragma once
// TfrmConnectionError: the "Connection Error" window shown when an account check cannot
// reach or log in to its server. It does not block: the check pass goes on, and a later
// error updates the open window instead of stacking another one.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmConnectionError : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmConnectionError(QWidget* parent = nullptr);

  // Shows which account failed and the error it met (plain text, shown as is).
  void SetError(const QString& account, const QString& error);

  QLabel* lblAccount = nullptr;  // the account's name and error text
  QPushButton* btnOK = nullptr;
};
