#pragma once
// TframeWhiteBlack: the lists page ("Allow/Block"). Two memos show the allow list and
// the block list one entry per line; leaving a memo puts its lines into its list, and
// "Save Lists" or "Cancel" write or reload the files.
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TPopMain;

class TframeWhiteBlack : public QWidget {
  Q_OBJECT

 public:
  explicit TframeWhiteBlack(TPopMain& main, QWidget* parent = nullptr);

  // Both memos show their list again (the reload message of the page). Lines typed
  // and not yet put into the lists stay: they are merged with what changed in the lists
  // meanwhile (a check that allowed a released sender, a block from the message list).
  void ReloadLists();
  // "Save Lists" and "Cancel" are disabled (the lists were saved or reverted).
  void ListsSaved();
  // Called when the page is left: with unsaved edits asks "Lists have been changed.
  // Save?" and saves (Yes) or reverts (No). The page change goes ahead either way.
  void LeavePage();
  // Puts the memos' lines into the lists (as when a memo loses the focus).
  void CommitMemos();
  // The quick help of the page: what each list does and what the import adds.
  QString QuickHelpText() const;

  QPlainTextEdit* memWhiteList = nullptr;
  QPlainTextEdit* memBlackList = nullptr;
  QPushButton* btnSaveLists = nullptr;
  QPushButton* btnCancelLists = nullptr;
  QPushButton* btnAddressBook = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnQuickHelp = nullptr;

 signals:
  // "Import Address Book", "&Help" and "Quick Help" were pressed.
  void addressBookClicked();
  void helpClicked();
  void quickHelpClicked();
  // A mouse press on a memo, with the memo's hint, for the quick-help handler.
  void memoPressed(const QString& hint);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void btnSaveListsClick();
  void btnCancelListsClick();
  void MemoChanged();
  void SetButtons(bool enabled);
  void ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines);

  TPopMain& FMain;
  QSplitter* FSplitter = nullptr;
  bool FLoading = false;
  // Typed since the memos were last filled from the lists or put into them, and the
  // entries they were filled with: the base the typed lines are merged against.
  bool FTyped = false;
  std::vector<std::string> FShownAllow, FShownBlock;
};
