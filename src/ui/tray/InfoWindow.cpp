/*
 * Builds the small always-on-top info window: one tab lists the new messages of the accounts, the
 * other lists each enabled account's counts and size. Fill rebuilds both lists from the accounts'
 * mail. ShowFaded places the window in the bottom-right of the primary screen and raises its
 * opacity step by step. The window closes itself after the settings' delay, on a click in it, or
 * when it loses activation after having had it. Closing stores the new-mail column widths and
 * emits Closed, and the window is then deleted.
 */
#include "ui/tray/InfoWindow.h"
#include "ui/common/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/Language.h"
#include "model/MailCounts.h"
#include "present/MessageRows.h"
#include "state/PopMain.h"
#include "ui/common/Icons.h"

namespace {

QTreeWidget* MakeList(QWidget* parent, const QStringList& captions) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(captions);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::NoFocus);
  // The last column, the size, is right-aligned in the header to match the right-aligned size
  // cells that Fill adds.
  list->headerItem()->setTextAlignment(captions.size() - 1, Qt::AlignRight | Qt::AlignVCenter);
  return list;
}
}  // namespace

TfrmInfo::TfrmInfo(TPopMain& main, QAction* startProgram, QAction* showMessages, QAction* markViewed,
                   QWidget* parent)
    : QFrame(parent,
             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FMain(main) {
  setObjectName("frmInfo");
  // The window is shown without taking focus, so it does not take the keyboard from the window the
  // user is typing in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Each close destroys the window, so a new one must be built for the next showing; closeEvent
  // saves the widths before that happens.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(230, 230, 245));
  pal.setColor(QPalette::Base, QColor(248, 248, 253));
  pal.setColor(QPalette::AlternateBase, QColor(238, 238, 250));
  pal.setColor(QPalette::WindowText, QColor(20, 20, 40));
  pal.setColor(QPalette::Text, QColor(20, 20, 40));
  pal.setColor(QPalette::ButtonText, QColor(20, 20, 40));
  setPalette(pal);
  resize(440, 220);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->addStretch();
  auto* closeMark = new QToolButton(this);
  closeMark->setText(QStringLiteral("\u2715"));
  closeMark->setAutoRaise(true);
  closeMark->setToolTip(Tr("Close"));
  closeMark->setAccessibleName(Tr("Close"));
  connect(closeMark, &QToolButton::clicked, this, &QWidget::close);
  top->addWidget(closeMark);

  pgInfo = new QTabWidget(this);
  lvInfoNew = MakeList(pgInfo, {Tr("Account"), Tr("From"), Tr("Subject"), Tr("Size")});
  lvInfoSummary = MakeList(pgInfo, {Tr("Account"), Tr("Messages"), Tr("New"), Tr("Size")});
  lvInfoNew->setAccessibleName(Tr("New Mail"));
  lvInfoSummary->setAccessibleName(Tr("Summary"));
  pgInfo->addTab(lvInfoNew, Tr("New Mail"));
  pgInfo->addTab(lvInfoSummary, Tr("Summary"));
  // The close mark sits in the tab bar's corner rather than in a row of its own, so it takes no
  // height from the lists.
  pgInfo->setCornerWidget(closeMark, Qt::TopRightCorner);
  delete top;

  const TSettings& s = main.Settings;
  // Any stored page other than 1 falls back to the first page.
  pgInfo->setCurrentIndex(s.InfoTab == 1 ? 1 : 0);
  const int widths[] = {s.InfoColumn1, s.InfoColumn2, s.InfoColumn3, s.InfoColumn4};
  for (int i = 0; i < 4; ++i) lvInfoNew->setColumnWidth(i, widths[i]);
  const int summaryWidths[] = {120, 70, 60, 55};
  for (int i = 0; i < 4; ++i) lvInfoSummary->setColumnWidth(i, summaryWidths[i]);
  layout->addWidget(pgInfo, 1);

  auto* buttons = new QHBoxLayout;
  // A null action gets no button, and the start-program button shows only its icon.
  for (QAction* action : {startProgram, showMessages, markViewed}) {
    if (!action) continue;
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setToolButtonStyle(action == startProgram ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    buttons->addWidget(b);
  }
  buttons->addStretch();
  layout->addLayout(buttons);

  // Changing the page stops the self-closing and remembers the page.
  connect(pgInfo, &QTabWidget::currentChanged, this, [this](int index) {
    // This runs only on later page changes, because the stored page was applied before this
    // connection was made.
    FCloseTimer.stop();
    FMain.Settings.InfoTab = index;
  });
  FCloseTimer.setSingleShot(true);
  connect(&FCloseTimer, &QTimer::timeout, this, &QWidget::close);
  // Clicks on the lists land on their viewports, not on this frame, so the filter catches them to
  // close the window too.
  for (QWidget* w :
       {static_cast<QWidget*>(lvInfoNew->viewport()), static_cast<QWidget*>(lvInfoSummary->viewport())})
    w->installEventFilter(this);
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::Fill(bool onlyWithMail) {
  const QString kb = Tr("KB");
  lvInfoNew->clear();
  lvInfoSummary->clear();
  const bool hideViewed = FMain.Settings.HideViewed;
  for (int n = 1; n <= FMain.Accounts.Count() && n <= FMain.Accounts.Count(); ++n) {
    const TAccountItem& a = FMain.Accounts.Items(n - 1);
    // Accounts without a mail list add no new-mail rows. Disabled accounts still add their new
    // messages here, though the summary skips them.
    if (a.Mail) {
      for (int i = 0; i < a.Mail->Count(); ++i) {
        const TMailItem& m = a.Mail->Items(i);
        if (!m.New) continue;
        auto* item = new QTreeWidgetItem(
            lvInfoNew, {Q(a.Name), Q(m.From), Q(m.Subject), QString::number(m.Size) + " " + kb});
        item->setIcon(0, Icons::MessageIcon(GetMessageIcon(m)));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
      }
    }
    // With onlyWithMail, an enabled account holding no messages is left out of the summary.
    if (!a.Enabled || (onlyWithMail && MessageCount(a) == 0)) continue;
    auto* item = new QTreeWidgetItem(
        lvInfoSummary, {Q(a.Name), QString::number(MessageCount(a)), QString::number(CountNew(a)),
                        QString::number(a.TotalSize) + " " + kb});
    item->setIcon(0, Icons::PopIcon(AccountTabState(a, 0, hideViewed).Icon));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TfrmInfo::ShowFaded() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a fixed 1024x768 area is assumed.
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The window goes bottom-right with a 16-pixel right and 4-pixel bottom margin. For example, in
  // a 1920x1040 work area at the origin, a 440x220 window goes to 1464, 816.
  move(work.left() + work.width() - width() - 16, work.top() + work.height() - height() - 4);
  // FFading stops changeEvent from closing the window over activation changes that arrive while
  // the fade loop processes events.
  FFading = true;
  setWindowOpacity(0.0);
  show();
  raise();
  // The fade takes 26 steps from 0 to 250/255 (about 0.98), each pumping events so the step is
  // drawn. A close during the fade ends the loop early, and full opacity is then set only if the
  // window is still shown.
  for (int level = 0; level <= 250 && isVisible(); level += 10) {
    setWindowOpacity(level / 255.0);
    QApplication::processEvents();
  }
  FFading = false;
  if (isVisible()) setWindowOpacity(1.0);
}

void TfrmInfo::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // A delay of 0 or less keeps the window up until something else closes it.
  if (FMain.Settings.AdvInfoDelay > 0) FCloseTimer.start(FMain.Settings.AdvInfoDelay * 1000);
}

void TfrmInfo::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  // Clicks on the frame itself, outside the lists and buttons, close the window.
  close();
}

bool TfrmInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    close();
    // Returning true swallows the press, so the list never handles it.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void TfrmInfo::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // The window closes on deactivation only after it was once active. It is shown without
  // activation, so its first inactive state must not close it.
  if (isActiveWindow())
    FWasActive = true;
  else if (FWasActive && isVisible() && !FFading)
    close();
}

void TfrmInfo::closeEvent(QCloseEvent* event) {
  FCloseTimer.stop();
  TSettings& s = FMain.Settings;
  // Only the new-mail list's widths are saved; the summary list starts from fixed widths each
  // time.
  s.InfoColumn1 = lvInfoNew->columnWidth(0);
  s.InfoColumn2 = lvInfoNew->columnWidth(1);
  s.InfoColumn3 = lvInfoNew->columnWidth(2);
  s.InfoColumn4 = lvInfoNew->columnWidth(3);
  emit Closed();
  QFrame::closeEvent(event);
}
