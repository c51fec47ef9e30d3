/*
 * Shows a QTabBar's tabs as a wrapping set of checkable buttons. Sync rebuilds the buttons from
 * the bar whenever the bar's current tab changes, and a press goes back to the bar's
 * setCurrentIndex, which then syncs again. Arrange is the one layout pass: it places buttons on
 * resize and sync, and it computes the height for a width without moving anything, so the
 * height-for-width answer and the real placement agree. Each TTabRowButton draws itself through
 * the style's tab element so that it looks like a tab.
 */
#include "ui/messages/TabRows.h"

#include <QResizeEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>

TTabRowButton::TTabRowButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setIconSize(QSize(16, 16));
}

namespace {
// Builds the style option that both sizing and painting use, so a button's measured size matches
// how it is drawn: a lone tab, selected when checked and sunken while held down.
QStyleOptionTab TabOption(const TTabRowButton* button) {
  QStyleOptionTab opt;
  opt.initFrom(button);
  opt.shape = QTabBar::RoundedNorth;
  opt.text = button->text();
  opt.icon = button->icon();
  opt.iconSize = button->iconSize();
  opt.position = QStyleOptionTab::OnlyOneTab;
  opt.documentMode = true;
  if (button->isChecked()) opt.state |= QStyle::State_Selected;
  if (button->isDown()) opt.state |= QStyle::State_Sunken;
  // TextColor replaces the caption colour only when it is valid; otherwise the palette keeps the
  // style's colour.
  if (button->TextColor.isValid()) opt.palette.setColor(QPalette::WindowText, button->TextColor);
  return opt;
}
}  // namespace

QSize TTabRowButton::sizeHint() const {
  const QStyleOptionTab opt = TabOption(this);
  const QFontMetrics fm = fontMetrics();
  // Ampersands mark mnemonics and are not drawn, so they are removed before the caption is
  // measured.
  const int textWidth = fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
  const QSize contents(textWidth + (icon().isNull() ? 0 : iconSize().width() + 4),
                       std::max(fm.height(), iconSize().height()));
  const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents + QSize(hframe, vframe), this);
}

void TTabRowButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTab opt = TabOption(this);
  opt.rect = rect();
  painter.drawControl(QStyle::CE_TabBarTab, opt);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -3);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

TTabRows::TTabRows(QTabBar* bar, QWidget* parent) : QWidget(parent), FBar(bar) {
  setObjectName("tabMailRows");
  setAccessibleName("Accounts");
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(FBar, &QTabBar::currentChanged, this, [this] { Sync(); });
}

void TTabRows::Sync() {
  while (FButtons.size() > FBar->count()) delete FButtons.takeLast();
  while (FButtons.size() < FBar->count()) {
    auto* button = new TTabRowButton(this);
    const int index = static_cast<int>(FButtons.size());
    connect(button, &QAbstractButton::clicked, this, [this, index] { Pressed(index); });
    button->show();
    FButtons.append(button);
  }
  for (int i = 0; i < FButtons.size(); ++i) {
    TTabRowButton* b = FButtons[i];
    b->setText(FBar->tabText(i));
    b->setAccessibleName(QString(FBar->tabText(i)).remove(QLatin1Char('&')));
    b->setIcon(FBar->tabIcon(i));
    b->setIconSize(FBar->iconSize());
    b->TextColor = FBar->tabTextColor(i);
    b->setChecked(i == FBar->currentIndex());
    b->update();
  }
  // Placing at the current width and then calling updateGeometry lets the parent layout ask
  // heightForWidth again when the number of rows has changed.
  Arrange(width(), true);
  updateGeometry();
}

void TTabRows::Pressed(int index) {
  if (MaySelect && !MaySelect()) {
    Sync();  // refused: the pressed button shows unselected again
    return;
  }
  // Setting the bar's index emits currentChanged, which also syncs. The explicit Sync covers a
  // press on the tab that is already current: no signal fires then, and the button's own checked
  // toggle must still be undone.
  FBar->setCurrentIndex(index);
  Sync();
}

int TTabRows::Arrange(int width, bool place) const {
  int x = 0, y = 0, rowHeight = 0;
  for (TTabRowButton* b : FButtons) {
    const QSize size = b->sizeHint();
    // A button moves to a new row only when something already sits on the current row, so a button
    // wider than width takes a row of its own. Example: width 200 and three buttons 80 wide; the
    // third would reach 240 > 200, so it starts at x 0 one row height down.
    if (x > 0 && x + size.width() > width) {  // onto the next row
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    // The placed width is clipped to the available width, and never below 1.
    if (place) b->setGeometry(x, y, std::min(size.width(), std::max(width, 1)), size.height());
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
  // Returns the bottom of the last row; with no buttons this is 0.
  return y + rowHeight;
}

// Counts rows from the buttons' placed geometry, one for each change of y, so the result reflects
// the last Arrange that placed buttons.
int TTabRows::Rows() const {
  int rows = 0, lastY = -1;
  for (const TTabRowButton* b : FButtons)
    if (b->geometry().y() != lastY) ++rows, lastY = b->geometry().y();
  return rows;
}

int TTabRows::heightForWidth(int width) const { return Arrange(width, false); }

QSize TTabRows::sizeHint() const {
  int width = 0;
  for (const TTabRowButton* b : FButtons) width += b->sizeHint().width();
  // The preferred width is all tabs in one row. The height is taken for the present width, at
  // least 1, so a widget that has no size yet still gets a height.
  return QSize(width, Arrange(std::max(this->width(), 1), false));
}

QSize TTabRows::minimumSizeHint() const {
  int width = 0;
  for (const TTabRowButton* b : FButtons) width = std::max(width, b->sizeHint().width());
  // The minimum width is the widest tab capped at 120 pixels, so the area may shrink below a wide
  // tab, whose button is then clipped.
  return QSize(std::min(width, 120), heightForWidth(std::max(this->width(), 1)));
}

void TTabRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int before = height();
  // When the wrapped height differs from the height before this pass, the layout is told to ask
  // for the height again.
  if (Arrange(event->size().width(), true) != before) updateGeometry();
}
