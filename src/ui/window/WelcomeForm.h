#pragma once
// TWelcomeForm: shown while no account is set up. Its two ways to set up accounts: the
// import from Thunderbird and Evolution, and the account wizard.
#include <QDialog>

class QLabel;
class QRadioButton;

class TWelcomeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWelcomeForm(const QString& settingsFile, QWidget* parent = nullptr);

  QRadioButton* rbImport = nullptr;
  QRadioButton* rbManual = nullptr;
  QLabel* lblSettingsFile = nullptr;
};
