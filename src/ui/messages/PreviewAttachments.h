#pragma once
// The parts list of a preview window: the list with a picture and a tip for each part,
// its commands Open, Save and Save All, and writing a part out to open or to save it.
// An executable part is never opened; a text part that is no attachment is shown in
// the window's text area instead (through ShowText).
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QListWidget;
class QWidget;
class TPrivateTempFolder;
struct TPreviewData;

class TPreviewAttachments : public QObject {
  Q_OBJECT
 public:
  // The list is made a child of listParent; the commands and dialogs belong to window.
  TPreviewAttachments(const TPreviewData& data, TPrivateTempFolder& temp, QWidget* window,
                      QWidget* listParent);

  QListWidget* List() const { return FList; }
  QAction* OpenAction() const { return FOpen; }
  QAction* SaveAction() const { return FSave; }
  QAction* SaveAllAction() const { return FSaveAll; }
  // Shows a text part in the window (LF lines, links marked).
  std::function<void(const std::string& text)> ShowText;

  // Fills the list from the data's parts.
  void Fill();
  // Opens the part of row (from 0): written to the temporary folder and opened on the
  // desktop, or shown as text.
  void Open(int row);
  // Writes the part of row to fileName without asking.
  bool Save(int row, const QString& fileName, QString* error = nullptr);
  // The three commands of the list.
  void OpenSelected();
  void SaveSelected();
  void SaveAll();
  // Open, Save and Save All are enabled as the list's selection allows.
  void UpdateCommands();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TPreviewData& FData;
  TPrivateTempFolder& FTemp;
  QWidget* FWindow;
  QListWidget* FList = nullptr;
  QAction* FOpen = nullptr;
  QAction* FSave = nullptr;
  QAction* FSaveAll = nullptr;
};
