#pragma once
// The customisable bars of the message list page: the mail tool bar, the drop-down of
// its "&Spam" item and the list's menu are built from a TToolbarLayout. The layout is
// read from the customise file at start when the file is there; it is written back
// only once the user has opened the customise dialog ("&Customize...", reached from
// the tool bar's context menu and from the list's menu).
#include <QObject>
#include <QString>

#include "present/ToolbarLayout.h"

class QAction;
class QWidgetAction;
class TMessageListPage;

class TMailCustomizer : public QObject {
  Q_OBJECT
 public:
  explicit TMailCustomizer(TMessageListPage* page);

  // Reads fileName (a missing or damaged file gives the first layout) and builds the bars.
  void Load(const QString& fileName);
  // Builds the three bars from layout.
  void Apply(const TToolbarLayout& layout);
  const TToolbarLayout& Layout() const { return FLayout; }
  // Opens the customise dialog; on OK the bars are rebuilt and the file written.
  void Customize();
  // Writes the layout when the dialog has been opened; false when it could not be written.
  bool Save();
  bool DialogOpened() const { return FOpened; }
  void SetFileName(const QString& fileName) { FFileName = fileName; }

  // The drop-down's entries are rebuilt with the layout; an empty one gets its four again.
  void RebuildSpamMenu();

  QAction* actCustomize = nullptr;

 private:
  QAction* Command(const std::string& name) const;

  TMessageListPage* FPage;
  TToolbarLayout FLayout;
  QString FFileName;
  QWidgetAction* FSpamItem = nullptr;  // the tool bar's "&Spam" drop-down button
  bool FOpened = false;
};
