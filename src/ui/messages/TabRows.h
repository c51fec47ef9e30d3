#pragma once
// TTabRows: the account tabs wrapped onto as many rows as the width needs ("Multi-line
// Account Tabs"), instead of one strip that scrolls. It shows the tabs of the page's
// QTabBar, which stays the one the page works with (hidden meanwhile): each tab here is
// a button drawn as a tab, and pressing one selects the bar's tab.
#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QTabBar;

class TTabRowButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TTabRowButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The colour of the caption; invalid: the style's.
  QColor TextColor;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TTabRows : public QWidget {
  Q_OBJECT
 public:
  TTabRows(QTabBar* bar, QWidget* parent = nullptr);

  // Shows the bar's tabs as they are now (count, captions, icons, the current one).
  void Sync();
  // false while a tab may not be chosen (a check runs): a press is refused.
  std::function<bool()> MaySelect;
  // The tab buttons in order, for tests and the keyboard.
  const QList<TTabRowButton*>& Buttons() const { return FButtons; }
  // How many rows the tabs take at the present width.
  int Rows() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the buttons for width (when place) and returns the height they take.
  int Arrange(int width, bool place) const;
  void Pressed(int index);

  QTabBar* FBar;
  QList<TTabRowButton*> FButtons;
};
