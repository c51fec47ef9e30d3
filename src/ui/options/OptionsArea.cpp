/*
 * Builds the options page: a tree with one item per option entry, a title bar, an area that shows
 * one page at a time, and the help, save and cancel buttons. SelectEntry drives it. It deletes the
 * previous page, hides the autoresponder panel, and hands the borrowed rules panel back unless the
 * rules entry is chosen again. It then shows the new entry's panel, or creates a TframeOptions or
 * TframePlugins for it. Pages report edits through OptionsChange, which enables Save and Cancel;
 * OptionsApplied disables them and rebuilds the page on display. The refused hot keys are kept so
 * each new Hot-Keys page can mark them.
 */
#include "ui/options/OptionsArea.h"
#include "ui/common/QtText.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/Language.h"
#include "present/OptionPages.h"
#include "state/PopMain.h"
#include "store/SettingsStore.h"
#include "ui/options/FramePlugins.h"
#include "ui/options/OptionsFrame.h"

namespace {

// The icon of each tree entry.
QIcon EntryIcon(QStyle* style, int entry) {
  // One icon per entry number, in tree order; entry must lie in 0 to OptionEntryCount - 1.
  static const QStyle::StandardPixmap icons[OptionEntryCount] = {
      QStyle::SP_BrowserReload,      QStyle::SP_DesktopIcon,  QStyle::SP_FileDialogDetailedView,
      QStyle::SP_FileDialogInfoView, QStyle::SP_ComputerIcon, QStyle::SP_FileDialogContentsView,
      QStyle::SP_DialogApplyButton,  QStyle::SP_DirIcon,      QStyle::SP_ArrowUp,
      QStyle::SP_CommandLink,        QStyle::SP_DriveNetIcon};
  return style->standardIcon(icons[entry]);
}
}  // namespace

TOptionsArea::TOptionsArea(TPopMain& main, QWidget* autorespondPanel, QWidget* parent)
    : QWidget(parent), FMain(main), FAutorespond(autorespondPanel) {
  setObjectName("pnlOptions");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);

  tvOptions = new QTreeWidget(this);
  tvOptions->setObjectName("tvOptions");
  tvOptions->setAccessibleName("Options");
  tvOptions->setHeaderHidden(true);
  tvOptions->setRootIsDecorated(false);
  tvOptions->setItemsExpandable(false);
  tvOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvOptions->setToolTip(OptionTreeHint);
  // Never narrower than 100 pixels, whatever width is stored; Retranslate may widen it further.
  tvOptions->setFixedWidth(std::max(100, FMain.Settings.OptionTree));
  for (int n = 0; n < OptionEntryCount; ++n) {
    const TOptionTreeEntry& e = OptionTreeEntry(n);
    // Items are made in entry order and a child looks up its parent in FItems, so each entry's
    // Parent must be an earlier entry, and an FItems index equals the entry number.
    QTreeWidgetItem* item =
        e.Parent < 0 ? new QTreeWidgetItem(tvOptions) : new QTreeWidgetItem(FItems[e.Parent]);
    item->setIcon(0, EntryIcon(style(), n));
    item->setData(0, Qt::UserRole, n);
    FItems << item;
  }
  // With expanding switched off, expanding everything once keeps every child row visible for good.
  tvOptions->expandAll();
  tvOptions->viewport()->installEventFilter(this);  // a right click clears the selection
  top->addWidget(tvOptions);

  auto* right = new QVBoxLayout;
  auto* titleBar = new QWidget(this);
  titleBar->setObjectName("pnlOptionsTitle");
  titleBar->setAutoFillBackground(true);
  auto* titleLayout = new QHBoxLayout(titleBar);
  imgTitle = new QLabel(titleBar);
  imgTitle->setObjectName("imgTitle");
  imgTitle->setFixedSize(24, 24);
  imgTitle->setStyleSheet("background: white;");
  imgTitle->setAlignment(Qt::AlignCenter);
  lblTitle = new QLabel(titleBar);
  lblTitle->setObjectName("lblTitle");
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  titleLayout->addWidget(imgTitle);
  titleLayout->addWidget(lblTitle, 1);
  right->addWidget(titleBar);
  FArea = new QWidget(this);
  FArea->setObjectName("pnlOptionsArea");
  FAreaLayout = new QVBoxLayout(FArea);
  FAreaLayout->setContentsMargins(0, 0, 0, 0);
  right->addWidget(FArea, 1);
  top->addLayout(right, 1);

  auto* buttons = new QHBoxLayout;
  btnHintHelp = new QToolButton(this);
  btnHintHelp->setObjectName("btnHintHelp");
  btnHintHelp->setText("?");
  btnHintHelp->setToolTip("Quick Help");
  btnHelpOptions = new QPushButton("&Help", this);
  btnHelpOptions->setObjectName("btnHelpOptions");
  btnSaveOptions = new QPushButton("Save Options", this);
  btnSaveOptions->setObjectName("btnSaveOptions");
  btnSaveOptions->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnHintHelp);
  buttons->addWidget(btnHelpOptions);
  buttons->addStretch(1);
  buttons->addWidget(btnSaveOptions);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  // Both buttons stay disabled until a page reports an edit.
  btnSaveOptions->setEnabled(false);
  btnCancel->setEnabled(false);

  // The autoresponder panel is moved into the area once, and from then on it is only shown or
  // hidden; ReleaseCurrent never deletes it.
  if (FAutorespond) {
    FAutorespond->setParent(FArea);
    FAreaLayout->addWidget(FAutorespond);
    FAutorespond->hide();
  }
  connect(tvOptions, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { SelectEntry(item ? item->data(0, Qt::UserRole).toInt() : -1); });
  connect(btnSaveOptions, &QPushButton::clicked, this, &TOptionsArea::Save);
  connect(btnCancel, &QPushButton::clicked, this, &TOptionsArea::Cancel);
  connect(btnHelpOptions, &QPushButton::clicked, this, [this] { emit HelpRequested(FCurrentEntry, false); });
  connect(btnHintHelp, &QToolButton::clicked, this, [this] { emit HelpRequested(FCurrentEntry, true); });
  Retranslate();
  // Retranslate first sets the texts and the tree width; SelectEntry(-1) then starts with nothing
  // chosen and the title "Options".
  SelectEntry(-1);
}

void TOptionsArea::Retranslate() {
  for (int n = 0; n < FItems.size(); ++n) FItems[n]->setText(0, Q(Translate(OptionTreeEntry(n).Text)));
  lblTitle->setText(FCurrentEntry < 0 ? Q(Translate("Options")) : FItems[FCurrentEntry]->text(0));
  // The stored width, or wider where an entry's text needs it (entries are longer in
  // some languages, and a cut entry reads "Allgemeine Opti...").
  int needed = 0;
  const QFontMetrics metrics(tvOptions->font());
  const int icon = tvOptions->iconSize().isValid() ? tvOptions->iconSize().width() : 16;
  for (const QTreeWidgetItem* item : FItems)
    needed = std::max(needed, metrics.horizontalAdvance(item->text(0)) + icon + 16 +
                                  (item->parent() ? tvOptions->indentation() : 0));
  needed += 2 * tvOptions->frameWidth() + 8;
  tvOptions->setFixedWidth(std::max({100, FMain.Settings.OptionTree, needed}));
}

void TOptionsArea::ReleaseCurrent() {
  // Only pages made by SelectEntry are held here and deleted; the autoresponder and rules panels
  // never are.
  if (FCurrentFrame) {
    FCurrentFrame->hide();
    delete FCurrentFrame;  // exactly one page exists at a time
    FCurrentFrame = nullptr;
  }
}

void TOptionsArea::GiveBackRulesPanel() {
  // FBorrowedRules is a QPointer, so a destroyed panel reads as null; clearing it before the
  // callback makes a second call do nothing.
  QWidget* panel = FBorrowedRules;
  FBorrowedRules = nullptr;
  // The rules page may have taken its panel home already (it was shown meanwhile).
  if (panel && panel->parentWidget() == FArea && ReturnRulesPanel) ReturnRulesPanel();
}

void TOptionsArea::SelectEntry(int entry) {
  // Numbers past the last entry are ignored and leave the current page as it is; any negative
  // number means no entry.
  if (entry >= OptionEntryCount) return;
  ReleaseCurrent();
  if (FAutorespond) FAutorespond->hide();
  // Reselecting the rules entry keeps the panel in place instead of returning it and borrowing it
  // again.
  if (entry != oeRules) GiveBackRulesPanel();
  FCurrentEntry = entry;
  {
    // Blocking the tree's signals keeps setCurrentItem from firing currentItemChanged, which would
    // call SelectEntry again.
    QSignalBlocker block(tvOptions);
    tvOptions->setCurrentItem(entry < 0 ? nullptr : FItems[entry]);
    if (entry < 0) tvOptions->clearSelection();
  }
  if (entry < 0) {
    lblTitle->setText(Q(Translate("Options")));
    imgTitle->clear();
    return;
  }
  lblTitle->setText(FItems[entry]->text(0));
  imgTitle->setPixmap(FItems[entry]->icon(0).pixmap(16, 16));
  if (entry == oeAutorespond) {
    if (FAutorespond) FAutorespond->show();
    return;
  }
  if (entry == oeRules) {
    // Without a RulesPanel callback, or when it returns null, the rules entry shows only its
    // title.
    QWidget* panel = RulesPanel ? RulesPanel() : nullptr;
    if (!panel) return;
    if (panel->parentWidget() != FArea) {
      panel->setParent(FArea);  // leaves the rules page's layout
      FAreaLayout->addWidget(panel);
    }
    panel->show();
    FBorrowedRules = panel;
    return;
  }
  if (entry == oePlugins) {
    auto* frame = new TframePlugins(FMain, FArea);
    // Connected before Refresh, so a change that Refresh reports already enables the buttons.
    connect(frame, &TframePlugins::Changed, this, &TOptionsArea::OptionsChange);
    FCurrentFrame = frame;
    // A library new in the folder already counts as an edit.
    frame->Refresh();
  } else {
    auto* frame = new TframeOptions(FMain, entry, FArea);
    connect(frame, &TframeOptions::Changed, this, &TOptionsArea::OptionsChange);
    // Each Hot-Keys page is built new, so the refused list kept in FRefused is applied at
    // creation.
    if (entry == oeHotKeys) frame->MarkRefusedHotKeys(FRefused);
    FCurrentFrame = frame;
  }
  FAreaLayout->addWidget(FCurrentFrame);
  FCurrentFrame->show();
}

void TOptionsArea::OptionsChange() {
  btnSaveOptions->setEnabled(true);
  btnCancel->setEnabled(true);
}

void TOptionsArea::OptionsApplied() {
  btnSaveOptions->setEnabled(false);
  btnCancel->setEnabled(false);
  // The page on display shows the options as they are now.
  if (FCurrentFrame) SelectEntry(FCurrentEntry);
}

void TOptionsArea::SetRefusedHotKeys(const QList<int>& refused) {
  FRefused = refused;
  // The list is kept for later pages; qobject_cast gives null when no page or the plugins page is
  // shown, and then only the list is stored.
  if (auto* frame = qobject_cast<TframeOptions*>(FCurrentFrame)) frame->MarkRefusedHotKeys(refused);
}

void TOptionsArea::Save() { SaveOptions(FMain); }

void TOptionsArea::Cancel() { LoadOptions(FMain); }

bool TOptionsArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvOptions->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    SelectEntry(-1);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
