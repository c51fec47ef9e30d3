#pragma once
// TImportWizardForm: the account import wizard. Four pages: a welcome that says no
// password is imported, the choice of source (Thunderbird, Evolution, both, or GNOME Online Accounts), the choice
// of accounts (the default one or all), and the import itself with its running count.
// Moving to the last page imports at once; "Finish" closes the wizard.
#include <QDialog>

#include "commands/AccountImport.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TPopMain;

class TImportWizardForm : public QDialog {
  Q_OBJECT
 public:
  explicit TImportWizardForm(TPopMain& main, QWidget* parent = nullptr);

  // Where the sources are read (the desktop's own unless set); From and DefaultOnly
  // come from the wizard's choices.
  TImportRequest Request;
  // What the last import did.
  const TImportResult& Result() const { return FResult; }

  int PageIndex() const;

  QStackedWidget* pages = nullptr;
  QLabel* lblTitle = nullptr;
  QRadioButton* rbThunderbird = nullptr;
  QRadioButton* rbEvolution = nullptr;
  QRadioButton* rbBoth = nullptr;
  QRadioButton* rbGoa = nullptr;
  QRadioButton* rbDefaultOnly = nullptr;
  QRadioButton* rbAll = nullptr;
  QLabel* lblProcessing = nullptr;
  QLabel* lblCount = nullptr;
  QLabel* lblSkipped = nullptr;
  QLabel* lblDone = nullptr;
  QListWidget* lstLines = nullptr;
  QProgressBar* pbImport = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void ShowPageAt(int index);
  void NextClick();
  void BackClick();
  void RunImport();

  TPopMain& FMain;
  TImportResult FResult;
  bool FFinished = false;
};
