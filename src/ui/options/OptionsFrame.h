#pragma once
// TframeOptions: one options page built from the table of present/OptionPages.h (the
// pages Interval, Defaults, General Options, Advanced Options, User Interface,
// Miscellaneous, Mouse Buttons and Hot-Keys). Its controls are filled from Settings when
// it is made; every change writes all of them back into Settings at once and emits
// Changed. The controls are found by their names (QObject::objectName).
#include <QHash>
#include <QWidget>
#include <functional>

#include "present/OptionPages.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TPopMain;

// The icon of a program command line: its desktop entry's icon when it is one of the
// desktop's mail programs, else the icon of its executable file.
class QIcon;
QIcon ProgramIcon(const std::string& command);

class TframeOptions : public QWidget {
  Q_OBJECT
 public:
  TframeOptions(TPopMain& main, int entry, QWidget* parent = nullptr);

  int Entry() const { return FEntry; }
  // Fills every control from Settings (FrameLoading while it runs).
  void LoadControls();
  // Writes every control into Settings.
  void StoreControls();
  bool FrameLoading() const { return FFrameLoading; }

  // Hot keys the desktop refused (1 to 4) are marked on the Hot-Keys page.
  void MarkRefusedHotKeys(const QList<int>& refused);
  // Whether this desktop delivers system-wide hot keys (the Hot-Keys page says so when not).
  static std::function<bool()> HotKeysAvailable;

  // The widget of a table control by name (the check box of a CheckedNumber), or nullptr.
  QWidget* Control(const std::string& name) const { return FControls.value(QString::fromStdString(name)); }
  // The field of a CheckedNumber (named "ed" + its key).
  QLineEdit* Field(const std::string& name) const;

 signals:
  // The user changed an option on this page.
  void Changed();
  // A mouse press on the page: the quick help shows this hint.
  void HintRequested(const QString& hint);

 private:
  void Build();
  QWidget* MakeControl(const TOptionControl& c, QWidget* parent, class QHBoxLayout* row);
  void ControlChanged();
  void FollowEnabling(bool userChange);
  void FillProgramChoice();
  void FillLanguageChoice();
  void BrowseProgram();
  void BrowseSound();

  TPopMain& FMain;
  int FEntry;
  bool FFrameLoading = false;
  bool FFollowing = false;  // dependent controls are being brought in line
  std::vector<const TOptionControl*> FTable;
  QHash<QString, QWidget*> FControls;  // by control name
  QHash<QString, QLineEdit*> FFields;  // the fields of CheckedNumber controls
  QHash<QString, bool> FWasEnabled;    // last enabled state of dependent controls
  QWidget* FIntervalRow = nullptr;     // hidden while every account has its own timer
  QToolButton* btnEdProgram = nullptr;
  QPushButton* btnTest = nullptr;
  QToolButton* btnEdDefSound = nullptr;
  QPushButton* btnSndTest = nullptr;
  QPushButton* btnLanguageRefresh = nullptr;
  QPushButton* btnNever = nullptr;
  QLabel* FHotKeyNote = nullptr;
};
