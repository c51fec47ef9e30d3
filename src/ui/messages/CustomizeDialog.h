#pragma once
// The customise dialog of the main window's bars: for the mail tool bar, its "&Spam"
// drop-down and the message list's menu, a check list of the commands each can show,
// in their order. Ticked lines are shown; lines are dragged, or moved with the two
// buttons, to change the order. "Reset" brings the first layout back.
#include <QDialog>
#include <functional>
#include <string>

#include "present/ToolbarLayout.h"

class QCheckBox;
class QListWidget;
class QTabWidget;

class TCustomizeDialog : public QDialog {
  Q_OBJECT
 public:
  // caption gives the shown text of a command name ("|" is a separator).
  TCustomizeDialog(const TToolbarLayout& layout, std::function<QString(const std::string&)> caption,
                   QWidget* parent = nullptr);

  // The layout as the dialog now shows it.
  TToolbarLayout Result() const;
  // Shows layout in the lists.
  void ShowLayout(const TToolbarLayout& layout);

  QTabWidget* pgBars = nullptr;
  QListWidget* lstToolBar = nullptr;
  QListWidget* lstSpamMenu = nullptr;
  QListWidget* lstListMenu = nullptr;
  QCheckBox* chkCaptions = nullptr;

 private:
  QListWidget* AddList(const char* title, const char* name);
  void Fill(QListWidget* list, const std::vector<std::string>& shown, const std::vector<std::string>& known);
  static std::vector<std::string> Checked(const QListWidget* list);
  void MoveCurrent(int step);

  std::function<QString(const std::string&)> FCaption;
};
