#pragma once
// TframeAutorespond: the "Autorespond" settings panel. Edits take effect for the next
// challenge at once; "Save Autorespond Settings" writes "Autorespond.dat".
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPopMain;

class TframeAutorespond : public QWidget {
  Q_OBJECT

 public:
  explicit TframeAutorespond(TPopMain& main, QWidget* parent = nullptr);

  // The fields show the current settings; the save button is disabled.
  void LoadSettings();

  QLineEdit* editSubject = nullptr;
  QPlainTextEdit* memoMessage = nullptr;
  QLineEdit* editID = nullptr;
  QPushButton* btnNewID = nullptr;  // fills the ID field with a new random ID
  QPushButton* btnSaveSettings = nullptr;

 private:
  void memoMessageChange();
  void btnSaveSettingsClick();
  void btnNewIDClick();

  TPopMain& FMain;
  bool FLoading = false;
};
