#pragma once
// TWelcomeForm: shown while no account is set up; offers the import of existing mail
// client settings or the account wizard.
#include <QDialog>

class QRadioButton;

class TWelcomeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWelcomeForm(QWidget* parent = nullptr);
  // True when the first choice (import the settings of an existing client) is taken.
  bool ImportChosen() const;

  QRadioButton* rbImport = nullptr;
  QRadioButton* rbManual = nullptr;
};
