#pragma once
// The main window's rules page (page 3, "Rules"): the home of the rule editor. The
// editor is one panel; the options area may show it for a while and gives it back
// with TakeBack.
#include <QWidget>

class QVBoxLayout;
class TPopMain;
class TRulesEditor;

class TRulesPage : public QWidget {
  Q_OBJECT
 public:
  explicit TRulesPage(TPopMain& main, QWidget* parent = nullptr);

  TRulesEditor* Editor() const { return FEditor; }
  // Puts the editor back on this page when another page borrowed it.
  void TakeBack();

 private:
  TRulesEditor* FEditor = nullptr;
  QVBoxLayout* FLayout = nullptr;
};
