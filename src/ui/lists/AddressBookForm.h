#pragma once
// TAddressBookForm: the address book import wizard of the lists page. A welcome page
// offers the contact sources (vCard files, the default Thunderbird profile); "Next >"
// reads them, puts every address on the allow list with a progress bar and a count,
// shows the lists again and saves them.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "commands/ContactImport.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TPopMain;

class TAddressBookForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAddressBookForm(TPopMain& main, QWidget* parent = nullptr);

  // Asks for the vCard files to import (a file dialog); an empty list means the user
  // cancelled. Tests put their own chooser here.
  static std::function<QStringList(QWidget* parent)> ChooseVCardFiles;

  QStackedWidget* Pages = nullptr;
  QRadioButton* rbVCard = nullptr;
  QRadioButton* rbThunderbird = nullptr;
  QLabel* lblHeading = nullptr;
  QProgressBar* PBar = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblSkipped = nullptr;  // how many values were not addresses
  QLabel* lblCompleted = nullptr;
  QPushButton* btnExit = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;

  // What the import did (for the tests and the caller).
  const TImportCounts& Counts() const { return FCounts; }

 protected:
  // Closing (close box or Escape) while the import runs stops it after the contact in
  // hand; the addresses added so far are kept and saved, then the wizard closes.
  void reject() override;

 private:
  void btnNextClick();
  void RunImport(const std::vector<TContactSource>& sources);
  void Warn(const std::string& text);

  TPopMain& FMain;
  TImportCounts FCounts;
  bool FImporting = false;
  bool FStopRequested = false;
};
