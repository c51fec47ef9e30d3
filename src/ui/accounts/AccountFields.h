#pragma once
// TAccountFields: the fields of one account, built once for the accounts page and the
// account wizard. Name, incoming server and port, outgoing server and port, protocol,
// connection security, login, password, colour, mail program and sound (each with its
// "..." and "Test"), and "Enabled". The page's arrangement also holds the SMTP
// security, the SMTP login and the account's check interval; the wizard's is a shorter
// form with its own captions, where the account is always enabled.
//
// The fields move values in and out as TAccountPageValues, keep the pick lists filled
// (protocols, securities, colours), follow a security choice with the port (995 for TLS
// on connect, else 110) and emit Edited for every change the user makes.
#include <QWidget>
#include <functional>

#include "commands/AccountEdit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TPopMain;

enum class TAccountFieldsLayout { Page, Wizard };

class TAccountFields : public QWidget {
  Q_OBJECT
 public:
  TAccountFields(TPopMain& main, TAccountFieldsLayout layout, QWidget* parent = nullptr);

  // ---- widgets (those of the page's arrangement only are nullptr in the wizard's) ----
  QCheckBox* chkEnabled = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edServer = nullptr;
  QLineEdit* edPort = nullptr;
  QLineEdit* edSMTP = nullptr;
  QLineEdit* edSMTPPort = nullptr;
  QComboBox* cmbProtocol = nullptr;
  QComboBox* cmbSecurity = nullptr;
  QComboBox* cmbSMTPSecurity = nullptr;  // page only
  QCheckBox* chkSMTPAuth = nullptr;      // page only
  QLineEdit* edLogin = nullptr;
  QLineEdit* edPassword = nullptr;
  QComboBox* colAccount = nullptr;
  QLineEdit* edProgram = nullptr;
  QToolButton* btnPickProgram = nullptr;
  QToolButton* btnTestProgram = nullptr;
  QLineEdit* edSound = nullptr;
  QToolButton* btnPickSound = nullptr;
  QToolButton* btnTestSound = nullptr;
  // IMAP only (hidden for other protocols): the folder with its chooser and what removing
  // a message does, and push (new mail at once through IDLE).
  QLineEdit* edFolder = nullptr;
  QToolButton* btnPickFolder = nullptr;
  QComboBox* cmbJunkAction = nullptr;
  QCheckBox* chkPush = nullptr;
  QWidget* IntervalPanel = nullptr;        // page only
  QSpinBox* UpDownAccount = nullptr;       // page only
  QPushButton* btnNeverAccount = nullptr;  // page only
  // Page only, and outside the values (the page reads and stores them itself): the most
  // challenges one check sends, and the authserv-id whose Authentication-Results count.
  QSpinBox* UpDownChallengeLimit = nullptr;
  QLineEdit* edAuthServId = nullptr;

  // The account (from 1) whose mail program the program's "Test" starts; 0 (the
  // default) starts the default mail client.
  std::function<int()> ProgramTestAccount;

  // Shows values in the fields.
  void SetValues(const TAccountPageValues& values);
  // The values the fields hold, over base for what this arrangement does not show.
  TAccountPageValues Values(TAccountPageValues base = {}) const;
  // Refills the protocol pick list from the protocol table, keeping the choice.
  void FillProtocols();
  // Selects the security by its key ("auto", "starttls", "implicit", "off").
  void SelectSecurity(const std::string& key);
  // Enables or disables the account's fields (not the interval).
  void EnableFields(bool enabled);

 signals:
  // The user changed a field (the protocol has ProtocolChosen instead).
  void Edited();
  // The user chose the protocol of row.
  void ProtocolChosen(int row);

 private:
  void CreatePageLayout();
  void CreateWizardLayout();
  void ConnectFields();
  void PickProgram();
  void PickSound();
  void PickFolder();
  // Shows the IMAP fields while the protocol chosen is IMAP.
  void ShowImapFields();
  bool ImapChosen() const;
  QWidget* FImapRows[3] = {nullptr, nullptr, nullptr};  // the rows to show and hide (with their labels)
  QWidget* FImapLabels[3] = {nullptr, nullptr, nullptr};

  TPopMain& FMain;
  const TAccountFieldsLayout FLayout;
};

// The file dialog of the "..." beside a mail program: programs and desktop entries (a
// chosen ".desktop" file gives its Exec line without field codes), or all files. The
// command for the field; empty when nothing was chosen.
QString ChooseProgramCommand(QWidget* parent, const QString& current);
// The file dialog of the "..." beside a sound: WAV, OGG and FLAC files, starting in the
// folder of current, or in soundsFolder when current is empty. Empty when cancelled.
QString ChooseSoundFile(QWidget* parent, const QString& current, const QString& soundsFolder);
