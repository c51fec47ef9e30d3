#pragma once
// TframePlugins: the "Plug-ins" options page. Lists every plug-in library of the
// plug-in folder with a check box that switches it on (Init) or off (Unload) at once;
// the list is written to the settings file by "Save Options".
#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TPopMain;

class TframePlugins : public QWidget {
  Q_OBJECT
 public:
  // The list is empty until the first Refresh (the page calls it once it listens to Changed).
  explicit TframePlugins(TPopMain& main, QWidget* parent = nullptr);
  // Closing the page releases the libraries of the disabled plug-ins.
  ~TframePlugins() override;

  // Scans the folder and fills the list (the "&Refresh" command).
  void Refresh();

  QTreeWidget* lvPlugins = nullptr;
  QMenu* mnuPlugins = nullptr;
  QAction* actRefresh = nullptr;
  QAction* actPluginOptions = nullptr;

 signals:
  void Changed();

 private:
  void ItemChanged(QTreeWidgetItem* item, int column);
  void ShowOptions();

  TPopMain& FMain;
  bool FFilling = false;
};
