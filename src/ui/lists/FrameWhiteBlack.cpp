/*
 * Edits the allow and block lists in two memos, one entry per line. FShownAllow and FShownBlock
 * hold the entries last shown. FTyped marks user edits, and FLoading keeps the memos' own reloads
 * from counting as edits. ReloadLists merges what the user typed with lists that changed
 * underneath. CommitMemos writes the memos into the lists and shows them as kept. Save, Cancel,
 * leaving the page and losing the focus all go through these two.
 */
#include "ui/lists/FrameWhiteBlack.h"
#include "ui/common/QtText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>
#include <tuple>

#include "model/Language.h"
#include "state/PopMain.h"
#include "store/Lists.h"

namespace {

// One entry per line, each ended by a line break, so blank entries survive the memo.
QString LinesText(const std::vector<std::string>& lines) {
  QString text;
  // For example, {"a", "", "b"} becomes "a\n\nb\n".
  for (const auto& e : lines) text += QString::fromStdString(e) + '\n';
  return text;
}

std::vector<std::string> MemoLines(const QPlainTextEdit* memo) {
  std::vector<std::string> lines;
  const QString text = memo->toPlainText();
  if (text.isEmpty()) return lines;
  // Splitting "a\n\nb\n" gives a, "", b, "". Dropping the last one gives back a, "", b; a memo
  // holding only "\n" yields one blank entry.
  for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
  // A final line break ends the last entry; it does not start an empty one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QWidget* Pane(QLabel* caption, QPlainTextEdit* memo, QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  caption->setBuddy(memo);  // the memo is named by its caption
  layout->addWidget(caption);
  layout->addWidget(memo);
  return pane;
}
}  // namespace

TframeWhiteBlack::TframeWhiteBlack(TPopMain& main, QWidget* parent) : QWidget(parent), FMain(main) {
  memWhiteList = new QPlainTextEdit(this);
  memWhiteList->setObjectName("memWhiteList");
  memWhiteList->setToolTip(
      Tr("When you receive mail from the following list of e-mail addresses,\r\nthe messages won't be "
         "deleted by rules."));
  memBlackList = new QPlainTextEdit(this);
  memBlackList->setObjectName("memBlackList");
  memBlackList->setToolTip(
      Tr("Any mail received from the following e-mail addresses\r\nwill automatically be deleted."));
  for (QPlainTextEdit* memo : {memWhiteList, memBlackList}) {
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Focus changes arrive at the memo itself, mouse presses at its viewport, so both are watched.
    memo->installEventFilter(this);
    memo->viewport()->installEventFilter(this);
    connect(memo, &QPlainTextEdit::textChanged, this, &TframeWhiteBlack::MemoChanged);
  }

  FSplitter = new QSplitter(Qt::Vertical, this);
  // Neither pane can be dragged down to nothing.
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(Pane(Caption(Tr("Allow List"), this), memWhiteList, FSplitter));
  FSplitter->addWidget(Pane(Caption(Tr("Block List"), this), memBlackList, FSplitter));

  btnSaveLists = new QPushButton(Tr("Save Lists"), this);
  btnSaveLists->setObjectName("btnSaveLists");
  btnCancelLists = new QPushButton(Tr("Cancel"), this);
  btnCancelLists->setObjectName("btnCancelLists");
  btnAddressBook = new QPushButton(Tr("Import Address Book"), this);
  btnAddressBook->setObjectName("btnAddressBook");
  btnHelp = new QPushButton(Tr("&Help"), this);
  btnHelp->setObjectName("btnHelp");
  btnQuickHelp = new QPushButton(Tr("Quick Help"), this);
  btnQuickHelp->setObjectName("btnQuickHelp");
  connect(btnSaveLists, &QPushButton::clicked, this, &TframeWhiteBlack::btnSaveListsClick);
  connect(btnCancelLists, &QPushButton::clicked, this, &TframeWhiteBlack::btnCancelListsClick);
  connect(btnAddressBook, &QPushButton::clicked, this, &TframeWhiteBlack::addressBookClicked);
  connect(btnHelp, &QPushButton::clicked, this, &TframeWhiteBlack::helpClicked);
  connect(btnQuickHelp, &QPushButton::clicked, this, &TframeWhiteBlack::quickHelpClicked);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAddressBook);
  buttons->addStretch();
  buttons->addWidget(btnQuickHelp);
  buttons->addWidget(btnHelp);
  buttons->addWidget(btnCancelLists);
  buttons->addWidget(btnSaveLists);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FSplitter, 1);
  layout->addLayout(buttons);

  // A new page: the lists as they are, nothing to save.
  ReloadLists();
  // The reload's own text changes are ignored because of FLoading, so no edit is reported; the
  // core's unsaved flag is cleared outright.
  FMain.Lists.Unsaved = false;
  SetButtons(false);
}

QString TframeWhiteBlack::QuickHelpText() const {
  // Built from the memos' tooltips, so the help follows their translated texts; lines end with CR
  // LF.
  return Tr("Allow List") + ":\r\n" + memWhiteList->toolTip() + "\r\n\r\n" + Tr("Block List") + ":\r\n" +
         memBlackList->toolTip() + "\r\n\r\n" +
         Tr("Import Address Book puts the e-mail addresses of your contacts\r\n"
            "(vCard files or Thunderbird) on the allow list.");
}

void TframeWhiteBlack::ReloadLists() {
  bool keptTyping = false;
  for (auto [memo, list, shown] : {std::tuple{memWhiteList, &FMain.Lists.Allow, &FShownAllow},
                                   std::tuple{memBlackList, &FMain.Lists.Block, &FShownBlock}}) {
    std::vector<std::string> lines = list->Entries();
    // The user's text is kept only if they typed and the memo no longer shows the last shown
    // entries. In that case a three-way merge puts the typed changes onto the list's current
    // entries.
    if (FTyped) {
      const std::vector<std::string> typed = MemoLines(memo);
      if (typed != *shown) {
        lines = MergeListEntries(*shown, typed, lines);
        keptTyping = true;
      }
    }
    *shown = list->Entries();
    ShowLines(memo, lines);
  }
  // When nothing typed survives, the unsaved flag and the buttons are left as they were.
  FTyped = keptTyping;
  if (keptTyping) {
    FMain.Lists.Unsaved = true;
    SetButtons(true);
  }
}

// Shows lines in memo unless it shows them already, keeping the cursor's line and
// column where they still exist, so a reload while the user types does not move it.
void TframeWhiteBlack::ShowLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  // Equal text is not set again, which avoids a textChanged signal and a jump of the cursor.
  if (MemoLines(memo) == lines) return;
  const QTextCursor old = memo->textCursor();
  const int line = old.blockNumber(), column = old.positionInBlock();
  FLoading = true;
  memo->setPlainText(LinesText(lines));
  FLoading = false;
  const QTextBlock block = memo->document()->findBlockByNumber(line);
  if (block.isValid()) {
    QTextCursor cursor(block);
    // A block's length counts its line break, so the column is clamped to the line's end. For
    // example, column 10 on a new 5-character line becomes 5. If the line is gone, the cursor
    // stays where setPlainText left it.
    cursor.setPosition(block.position() + std::min(column, block.length() - 1));
    memo->setTextCursor(cursor);
  }
}

void TframeWhiteBlack::ListsSaved() { SetButtons(false); }

void TframeWhiteBlack::SetButtons(bool enabled) {
  btnSaveLists->setEnabled(enabled);
  btnCancelLists->setEnabled(enabled);
}

void TframeWhiteBlack::MemoChanged() {
  // Text set by ShowLines is not an edit.
  if (FLoading) return;
  FTyped = true;
  FMain.Lists.Unsaved = true;
  SetButtons(true);
}

void TframeWhiteBlack::CommitMemos() {
  for (auto [memo, list, shown] : {std::tuple{memWhiteList, &FMain.Lists.Allow, &FShownAllow},
                                   std::tuple{memBlackList, &FMain.Lists.Block, &FShownBlock}}) {
    // The memo lines replace the list's entries.
    list->Assign(MemoLines(memo));
    *shown = list->Entries();
    // In the sorted state the list may differ from what was typed: show it as kept.
    ShowLines(memo, *shown);
  }
  // The unsaved flag is not cleared here; only saving or cancelling handles it.
  FTyped = false;
}

void TframeWhiteBlack::btnSaveListsClick() {
  CommitMemos();
  try {
    SaveLists(FMain);
  } catch (const std::exception& e) {
    QMessageBox::warning(this, Tr("Save Lists"), QString::fromStdString(e.what()));
  }
}

void TframeWhiteBlack::btnCancelListsClick() {
  // FTyped is cleared first, so the reload below replaces the memos with the reverted lists
  // instead of merging the typing back in.
  FTyped = false;
  try {
    RevertLists(FMain);
  } catch (const std::exception& e) {
    QMessageBox::warning(this, Tr("Cancel"), QString::fromStdString(e.what()));
  }
  ReloadLists();
  SetButtons(false);
}

void TframeWhiteBlack::LeavePage() {
  if (!FMain.Lists.Unsaved) return;
  // The memos are committed before asking, so the lists hold what was typed whichever answer is
  // given.
  CommitMemos();
  const auto answer = QMessageBox::question(this, "Lists Changed", "Lists have been changed. Save?",
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  if (answer == QMessageBox::Yes)
    btnSaveListsClick();
  else
    btnCancelListsClick();
}

bool TframeWhiteBlack::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == memWhiteList || watched == memBlackList) &&
      FMain.Lists.Unsaved)
    CommitMemos();
  if (event->type() == QEvent::MouseButtonPress) {
    // A press in a memo sends its tooltip on, as that memo's help text.
    if (watched == memWhiteList->viewport()) emit memoPressed(memWhiteList->toolTip());
    if (watched == memBlackList->viewport()) emit memoPressed(memBlackList->toolTip());
  }
  // The event is never consumed; the memo still handles it.
  return QWidget::eventFilter(watched, event);
}

void TframeWhiteBlack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The two panes share the height equally.
  const int total = FSplitter->height() - FSplitter->handleWidth();
  // Every resize resets the split to equal halves; a total of 301 gives 150 and 151.
  FSplitter->setSizes({total / 2, total - total / 2});
}
