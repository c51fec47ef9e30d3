/*
 * A message preview window: a header grid, a link-aware text area, a parts list and Body/Raw
 * Message tabs. OpenPreview creates the window and passes it and its data to PreviewMessage.
 * PreviewOpened, PreviewStage and PreviewProgress drive a floating progress panel, and
 * ShowParsedMessage fills the headers, the parts list and the text from FData. While OK is
 * disabled, closing is refused, so its enabled state also marks a running download. Every open
 * preview is listed in Windows() so that new windows can cascade. Size, position, font, tab and
 * tool bar layout are loaded on opening and saved on close.
 */
#include "ui/messages/frmPreview.h"
#include "ui/common/QtText.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "base/IniFile.h"
#include "model/JunkEntry.h"  // CutUtf8
#include "model/Language.h"
#include "platform/AttachmentSafety.h"
#include "platform/Folders.h"
#include "platform/MailPrograms.h"
#include "state/PopMain.h"
#include "store/FilterPaths.h"
#include "store/PreviewSettingsStore.h"
#include "ui/common/Icons.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/messages/PreviewAttachments.h"
#include "ui/messages/PreviewPrinting.h"

namespace {

// Each constructed preview adds itself here and removes itself in the destructor; PlaceWindow
// reads the list to avoid stacking windows on one corner.
QList<TfrmPreview*>& Windows() {
  static QList<TfrmPreview*> windows;
  return windows;
}

// The text area: links open in the desktop's browser on a click; nothing is ever
// loaded for the document (no images, no style sheets, nothing from the network).
class TMailText : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // Returns an empty value for every resource, so images and style sheets named in the HTML are
  // never fetched, whatever the message contains.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Web addresses of a plain text, as links.
const QRegularExpression& LinkPattern() {
  // The final character class leaves a sentence-ending dot, comma or closing bracket out of the
  // link.
  static const QRegularExpression pattern(
      R"((?:(?:https?|ftp)://|mailto:|www\.)[^\s<>"'\x{00A0}]+[^\s<>"'.,;:!?)\]\x{00A0}])",
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// Walks the matches in order, escaping the text between them and wrapping each match in an anchor.
// pre-wrap keeps line breaks and runs of spaces as in the plain text.
QString LinkedHtml(const QString& text) {
  QString html = "<div style=\"white-space: pre-wrap\">";
  qsizetype last = 0;
  auto it = LinkPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    html += text.mid(last, m.capturedStart() - last).toHtmlEscaped();
    const QString shown = m.captured();
    QString target = shown;
    if (target.startsWith("www.", Qt::CaseInsensitive)) target = "http://" + target;
    // The encoded target is HTML-escaped for the attribute value, and the shown text is escaped
    // separately.
    html += "<a href=\"" + QString::fromLatin1(QUrl(target).toEncoded()).toHtmlEscaped() + "\">" +
            shown.toHtmlEscaped() + "</a>";
    last = m.capturedEnd();
  }
  html += text.mid(last).toHtmlEscaped() + "</div>";
  return html;
}

// The tool bar's commands and their order when no saved layout names them.
QStringList DefaultButtons() { return {"actSave", "actPrint", "actReply", "actDelete"}; }

// The preview is a plain widget with a window of its own: by its class alone a screen
// reader would take it for a panel of the main window. It is a window.
QAccessibleInterface* PreviewWindowAccessible(const QString& key, QObject* object) {
  // Installed as an accessibility factory: only widgets with this class key get the Window role,
  // and nullptr leaves every other object to the other factories.
  if (key == QLatin1String("TfrmPreview") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return nullptr;
}

}  // namespace

TfrmPreview::TfrmPreview(TPopMain& main, QWidget* parent) : QWidget(parent, Qt::Window), FMain(main) {
  setObjectName("frmPreview");
  // The static initializer installs the factory once per process, on the first window, however
  // many previews follow.
  static const bool accessible = (QAccessible::installFactory(PreviewWindowAccessible), true);
  (void)accessible;
  // The window deletes itself when closed; that is why OpenPreview watches it through a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Preview Message");
  setMinimumSize(300, 350);
  resize(592, 449);
  CreateActions();
  CreateWidgets();
  Windows().append(this);
}

TfrmPreview::~TfrmPreview() {
  Windows().removeAll(this);
  // Removing the temporary folder here as well covers windows that are deleted without a close
  // event, as OpenPreview does in some outcomes.
  FTemp.Remove();
}

QList<TfrmPreview*> TfrmPreview::OpenWindows() { return Windows(); }

void TfrmPreview::CreateActions() {
  // Each action is owned by the window and given an object name, by which the tool bar layout
  // stores it and finds it again.
  auto make = [this](QAction*& action, const char* name, const char* text, const QIcon& icon) {
    action = new QAction(icon, text, this);
    action->setObjectName(name);
  };
  QStyle* s = style();
  make(actSave, "actSave", "&Save",
       QIcon::fromTheme("document-save", s->standardIcon(QStyle::SP_DialogSaveButton)));
  make(actPrint, "actPrint", "&Print",
       QIcon::fromTheme("document-print", s->standardIcon(QStyle::SP_FileIcon)));
  make(actReply, "actReply", "&Reply",
       QIcon::fromTheme("mail-reply-sender", Icons::CommandIcon(Icons::cmdNew)));
  make(actDelete, "actDelete", "&Delete", Icons::CommandIcon(Icons::cmdDelete));
  make(actCustomize, "actCustomize", "&Customize...", QIcon());
  make(actReadOnly, "actReadOnly", "Read Only", QIcon());
  actReadOnly->setCheckable(true);
  actReadOnly->setChecked(true);
  make(actSelectFont, "actSelectFont", "Select &Font...", QIcon());
  connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
  connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
  connect(actReply, &QAction::triggered, this, [this] { actReplyExecute(); });
  connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
  connect(actCustomize, &QAction::triggered, this, [this] { Customize(); });
  // Read Only switches whether the text can be edited; ShownText, used by Save as text, Print and
  // Reply, then returns the edited text.
  connect(actReadOnly, &QAction::toggled, this, [this](bool on) { memMail->setReadOnly(on); });
  connect(actSelectFont, &QAction::triggered, this, [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, memMail->font(), this);
    if (ok) memMail->setFont(font);
  });
}

void TfrmPreview::CreateWidgets() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(3);

  toolbarPreview = new QToolBar(this);
  toolbarPreview->setObjectName("toolbarPreview");
  toolbarPreview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toolbarPreview->setIconSize(QSize(16, 16));
  for (QAction* a : {actSave, actPrint, actReply, actDelete}) toolbarPreview->addAction(a);
  toolbarPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(toolbarPreview, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(actCustomize);
    menu.exec(toolbarPreview->mapToGlobal(pos));
  });
  layout->addWidget(toolbarPreview);

  FHeaderGrid = new QGridLayout();
  FHeaderGrid->setHorizontalSpacing(8);
  FHeaderGrid->setVerticalSpacing(1);
  int row = 0;
  auto field = [this, &row](QLineEdit*& edit, const char* name, const char* caption) {
    auto* label = new QLabel(caption, this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setStyleSheet("QLineEdit { background: transparent; }");
    // The window filters each header field's events, so that focusing or clicking a value selects
    // all of it (see eventFilter).
    edit->installEventFilter(this);
    label->setBuddy(edit);
    FHeaderGrid->addWidget(label, row, 0);
    FHeaderGrid->addWidget(edit, row, 1);
    ++row;
  };
  field(edFrom, "edFrom", "From");
  field(edTo, "edTo", "To");
  field(edCC, "edCC", "CC");
  field(edDate, "edDate", "Date");
  field(edSubject, "edSubject", "Subject");
  field(edXMailer, "edXMailer", "X-Mailer");
  FHeaderGrid->setColumnStretch(1, 1);
  layout->addLayout(FHeaderGrid);
  // The CC and X-Mailer rows start hidden and appear only when a message has them.
  SetHeaderRow(edCC, "", false);
  SetHeaderRow(edXMailer, "", false);

  splitter = new QSplitter(Qt::Vertical, this);
  FTextHost = new QWidget(splitter);
  auto* hostLayout = new QVBoxLayout(FTextHost);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  memMail = new TMailText(FTextHost);
  memMail->setObjectName("memMail");
  memMail->setAccessibleName("Message text");
  // Links are never followed inside the browser; the anchorClicked handler decides what opens.
  memMail->setOpenLinks(false);
  memMail->setOpenExternalLinks(false);
  memMail->setReadOnly(true);
  memMail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memMail->setContextMenuPolicy(Qt::CustomContextMenu);
  hostLayout->addWidget(memMail);
  connect(memMail, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // Only these schemes are passed to the desktop; a link with any other scheme is ignored.
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto")
      QDesktopServices::openUrl(url);
  });
  connect(memMail, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& url) {
    if (url.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(QCursor::pos(), url.toDisplayString(), memMail);
  });
  // The menu is built anew each time, so its enabled items follow the present selection and Read
  // Only state.
  connect(memMail, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    QAction* undo = menu.addAction(TranslateQ("&Undo"), memMail, &QTextEdit::undo);
    undo->setEnabled(!memMail->isReadOnly() && memMail->document()->isUndoAvailable());
    const bool selected = memMail->textCursor().hasSelection();
    menu.addAction(TranslateQ("Cu&t"), memMail, &QTextEdit::cut)
        ->setEnabled(selected && !memMail->isReadOnly());
    menu.addAction(TranslateQ("&Copy"), memMail, &QTextEdit::copy)->setEnabled(selected);
    menu.addAction(TranslateQ("&Paste"), memMail, &QTextEdit::paste)->setEnabled(!memMail->isReadOnly());
    menu.addAction(TranslateQ("&Delete"), this, [this] { memMail->textCursor().removeSelectedText(); })
        ->setEnabled(selected && !memMail->isReadOnly());
    menu.addAction(TranslateQ("Select &All"), memMail, &QTextEdit::selectAll);
    menu.addSeparator();
    menu.addAction(actReadOnly);
    menu.addAction(actSelectFont);
    menu.exec(memMail->viewport()->mapToGlobal(pos));
  });

  // The progress panel is a child of the text host outside any layout: it floats over the text and
  // is placed by hand in PlaceProgressPanel.
  panProgress = new QFrame(FTextHost);
  panProgress->setObjectName("panProgress");
  panProgress->setFrameShape(QFrame::StyledPanel);
  panProgress->setAutoFillBackground(true);
  auto* progressLayout = new QHBoxLayout(panProgress);
  btnStop = new QPushButton("Stop", panProgress);
  btnStop->setObjectName("btnStop");
  lblProgress = new QLabel("Downloading...", panProgress);
  lblProgress->setObjectName("lblProgress");
  lblProgress->setMinimumWidth(100);
  barProgress = new QProgressBar(panProgress);
  barProgress->setMinimumWidth(150);
  progressLayout->addWidget(btnStop);
  progressLayout->addWidget(lblProgress);
  progressLayout->addWidget(barProgress);
  panProgress->adjustSize();
  panProgress->hide();
  connect(btnStop, &QPushButton::clicked, this, [this] { Stop(); });

  // The parts list is created as a child of the splitter; the window keeps its list and commands
  // under its own member names.
  FAttachments = new TPreviewAttachments(FData, FTemp, this, splitter);
  // A text part opened from the list is shown in the text area with its links marked.
  FAttachments->ShowText = [this](const std::string& text) { ShowTextInArea(text, true); };
  lvAttachments = FAttachments->List();
  actAttachmentOpen = FAttachments->OpenAction();
  actAttachmentSave = FAttachments->SaveAction();
  actAttachmentSaveAll = FAttachments->SaveAllAction();
  splitter->addWidget(FTextHost);
  splitter->addWidget(lvAttachments);
  splitter->setStretchFactor(0, 4);
  splitter->setStretchFactor(1, 1);
  // The list stays hidden until a message has parts.
  lvAttachments->hide();
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout();
  tsMessageParts = new QTabBar(this);
  tsMessageParts->setObjectName("tsMessageParts");
  tsMessageParts->setAccessibleName("Message parts");
  tsMessageParts->setShape(QTabBar::RoundedSouth);
  tsMessageParts->addTab(TranslateQ("Body"));
  tsMessageParts->addTab(TranslateQ("Raw Message"));
  KeepUntranslated(tsMessageParts);
  connect(tsMessageParts, &QTabBar::currentChanged, this, [this](int tab) { TabChanged(tab); });
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  // close goes through closeEvent, which saves the settings and removes the temporary files.
  connect(btnOK, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(tsMessageParts);
  bottom->addStretch(1);
  bottom->addWidget(btnOK);
  bottom->addStretch(2);
  layout->addLayout(bottom);

  auto* nextTab = new QShortcut(QKeySequence("Ctrl+F6"), this);
  auto* nextTab2 = new QShortcut(QKeySequence("Ctrl+Tab"), this);
  // Both shortcuts toggle between the two tabs, Body and Raw Message.
  for (QShortcut* sc : {nextTab, nextTab2})
    connect(sc, &QShortcut::activated, this,
            [this] { SelectTab(tsMessageParts->currentIndex() == 0 ? 1 : 0); });
  FAttachments->UpdateCommands();
}

// Sets the value and shows or hides the field together with its caption, found in column 0 of the
// field's grid row.
void TfrmPreview::SetHeaderRow(QLineEdit* field, const std::string& text, bool show) {
  field->setText(Q(text));
  // The cursor goes to 0 so a long value shows its start rather than its end.
  field->setCursorPosition(0);
  const int index = FHeaderGrid->indexOf(field);
  int row = 0, col = 0, rs = 0, cs = 0;
  FHeaderGrid->getItemPosition(index, &row, &col, &rs, &cs);
  if (QLayoutItem* label = FHeaderGrid->itemAtPosition(row, 0)) label->widget()->setVisible(show);
  field->setVisible(show);
}

QString TfrmPreview::CustomizeFileName() const {
  return Q(ProgramFolderFile(FMain.Paths, PreviewCustomizeFileBaseName));
}

// ---- opening ---------------------------------------------------------------

TfrmPreview* TfrmPreview::OpenPreview(TPopMain& main, int account, const TItemKey& key, QWidget* parent) {
  // Accounts are numbered from 1; any other number opens nothing.
  if (account < 1 || account > main.Accounts.Count()) return nullptr;
  // A junk entry needs no download: its data is produced at once and shown through ShowData.
  if (key.Junk) {
    TPreviewData data;
    if (PreviewJunkEntry(main, account, key, data) != TPreviewStatus::Shown) return nullptr;
    auto* w = new TfrmPreview(main, parent);
    w->LoadPreviewSettings();
    w->ShowData(data);
    return w;
  }
  // The user may close the window while the message is fetched, which deletes it; the QPointer
  // then turns null and is checked before any further use.
  QPointer<TfrmPreview> w = new TfrmPreview(main, parent);
  const TMailItem* message =
      main.Account(account).Mail ? FindMessage(*main.Account(account).Mail, key) : nullptr;
  const TPreviewStatus status =
      message ? PreviewMessage(main, account, message->MsgNum, *w, w->FData) : TPreviewStatus::NotFound;
  // The window was closed during the fetch.
  if (!w) return nullptr;
  w->FDownloading = false;
  // OK is re-enabled first, so that a close() below passes closeEvent, which refuses while OK is
  // disabled.
  w->btnOK->setEnabled(true);
  // Shown fills the window. DownloadFailed keeps a visible window only when retrieve errors are to
  // be ignored, with the panel hidden. Stopped closes a shown window or deletes one never shown.
  // Every other status deletes the window.
  switch (status) {
    case TPreviewStatus::Shown: w->ShowParsedMessage(); return w;
    case TPreviewStatus::DownloadFailed:
      if (w->isVisible() && main.Settings.IgnoreRetrieveErrors) {
        w->ShowProgressPanel(false);
        return w;
      }
      w->close();
      return nullptr;
    case TPreviewStatus::Stopped:
      if (w->isVisible())
        w->close();
      else
        delete w;
      return nullptr;
    default: delete w; return nullptr;
  }
}

void TfrmPreview::PreviewOpened() {
  LoadPreviewSettings();
  // OK stays disabled for the download, which also blocks closing (see closeEvent) until Stop or
  // OpenPreview enables it again.
  btnOK->setEnabled(false);
  if (FData.CanDelete) {
    actDelete->setEnabled(true);
    actDelete->setToolTip(TranslateQ("Delete this message from server"));
  } else {
    actDelete->setEnabled(false);
    actDelete->setToolTip(TranslateQ("Delete Button only available when using Safe Delete option"));
  }
  if (FMain.Settings.OnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  TranslateForm(this);
  setWindowTitle(TranslateQ("Preview Message"));
  show();
  // Processing events lets the window appear before the download goes on.
  QApplication::processEvents();
  FStopRequested = false;
  FDownloading = true;
  // A 0..0 range shows a busy bar until PreviewProgress sets a real maximum.
  barProgress->setRange(0, 0);
  lblProgress->setText(TranslateQ("Downloading..."));
  ShowProgressPanel(true);
}

void TfrmPreview::PreviewStage(const std::string& label) {
  lblProgress->setText(Q(label));
  QApplication::processEvents();
}

void TfrmPreview::PreviewProgress(int64_t done, int64_t total) {
  // Kept in kilobytes so a message of any size fits the bar's range.
  const int max = static_cast<int>(std::min<int64_t>(total / 1024, 2000000000));
  // Example: 3 MiB done of 10 MiB gives value 3072 of 10240. Below 1 KiB in total, max is 0 and
  // the bar keeps its busy look.
  const int value = static_cast<int>(std::min<int64_t>(done / 1024, max));
  if (barProgress->maximum() != max) barProgress->setRange(0, max);
  if (max > 0) barProgress->setValue(value);
}

void TfrmPreview::Stop() {
  // The flag is set even when no download runs; StopPreview is called only during one.
  FStopRequested = true;
  btnOK->setEnabled(true);
  if (FDownloading) StopPreview(FMain, FData);
}

// The data is copied and marked Junk, so the title keeps the plain caption; Delete is enabled only
// for deletable data with a nonzero account id.
void TfrmPreview::ShowData(const TPreviewData& data) {
  FData = data;
  FData.Junk = true;
  actDelete->setEnabled(FData.CanDelete && FData.AccountId != 0);
  actDelete->setToolTip(TranslateQ("Delete this message from server"));
  ShowProgressPanel(false);
  show();
  ShowParsedMessage();
}

// ---- showing ---------------------------------------------------------------

void TfrmPreview::ShowParsedMessage() {
  // The window is disabled while it is filled, so no command acts on half-shown data.
  setEnabled(false);
  const TParsedMessage& m = FData.Message;
  // The desktop shows whose window it is: the title names the message, not the program.
  if (!FData.Junk && !m.Subject.empty()) setWindowTitle(Q(m.Subject) + " - " + TranslateQ("Preview Message"));
  SetHeaderRow(edFrom, m.From, true);
  SetHeaderRow(edTo, m.To, true);
  SetHeaderRow(edSubject, m.Subject, true);
  std::string date = m.DateText;
  // A parsed time in seconds since the epoch is shown in local time in the locale's short format;
  // when it is 0, the date text from the message is shown as it is.
  if (m.Date != 0)
    date = QLocale()
               .toString(QDateTime::fromSecsSinceEpoch(m.Date).toLocalTime(), QLocale::ShortFormat)
               .toStdString();
  SetHeaderRow(edDate, date, true);
  SetHeaderRow(edCC, m.CC, !m.CC.empty());
  SetHeaderRow(edXMailer, m.XMailer, m.HasXMailer && !m.XMailer.empty());

  FAttachments->Fill();
  lvAttachments->setVisible(!FData.Parts.empty());
  memMail->clear();
  // Only a stored tab of 0 or 1 is applied. SelectTab fills the text area even when that tab is
  // already current.
  if (FStartTab == 0 || FStartTab == 1) SelectTab(FStartTab);
  ShowProgressPanel(false);
  FAttachments->UpdateCommands();
  setEnabled(true);
  btnOK->setEnabled(true);
  btnOK->setFocus();
}

void TfrmPreview::ShowTextInArea(const std::string& text, bool links) {
  // A text area slows to a crawl on many megabytes: a very long text is shown in
  // part (Save keeps all of it), and links are marked only in texts of normal size.
  constexpr size_t ShowLimit = 2 * 1024 * 1024;
  constexpr size_t LinkLimit = 256 * 1024;
  QString q;
  if (text.size() > ShowLimit) {
    const std::string part = CutUtf8(text, ShowLimit);
    q = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())) + "\n\n[" +
        TranslateQ("The text is too long to show in full; Save keeps all of it.") + "]\n";
  } else {
    q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  // Link marking depends on the original byte size: for example, a 300 KiB body is shown as plain
  // text.
  if (links && text.size() <= LinkLimit)
    memMail->setHtml(LinkedHtml(q));
  else
    memMail->setPlainText(q);
  memMail->moveCursor(QTextCursor::Start);
}

QString TfrmPreview::ShownText() const { return memMail->toPlainText(); }

void TfrmPreview::SelectTab(int tab) {
  // setCurrentIndex emits currentChanged only on a change, so the current tab is refreshed by
  // calling TabChanged directly.
  if (tsMessageParts->currentIndex() == tab)
    TabChanged(tab);
  else
    tsMessageParts->setCurrentIndex(tab);
}

void TfrmPreview::TabChanged(int tab) {
  // The last tab shows the raw message with LF lines, no links and no parts list. Tab 0 shows the
  // body with links, and shows the list only when it has rows.
  if (tab == tsMessageParts->count() - 1) {
    if (btnOK->isEnabled()) btnOK->setFocus();
    ShowTextInArea(ToLfLines(FData.RawText), false);
    lvAttachments->hide();
  } else if (tab == 0) {
    if (btnOK->isEnabled()) btnOK->setFocus();
    ShowTextInArea(FData.BodyText, true);
    lvAttachments->setVisible(lvAttachments->count() > 0);
  }
}

void TfrmPreview::ShowProgressPanel(bool visible) {
  panProgress->setVisible(visible);
  if (visible) {
    PlaceProgressPanel();
    panProgress->raise();
  }
}

// Centred over the text host, and at least 320 pixels wide.
void TfrmPreview::PlaceProgressPanel() {
  panProgress->adjustSize();
  const QSize size = panProgress->sizeHint().expandedTo(QSize(320, 0));
  panProgress->resize(size);
  panProgress->move((FTextHost->width() - size.width()) / 2, (FTextHost->height() - size.height()) / 2);
}

void TfrmPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The panel is re-centred on a resize only while it is visible.
  if (panProgress->isVisible()) PlaceProgressPanel();
}

// ---- settings and layout ----------------------------------------------------

void TfrmPreview::LoadPreviewSettings() {
  LoadToolbarLayout();
  // A 1024x768 area is used when there is no primary screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The stored position is the window's frame; leave room for the title bar and
  // borders the window manager adds, so the default corner stays on the screen.
  constexpr int FrameAllowanceX = 10, FrameAllowanceY = 36;
  // The default corner passed to the loader: for example, for an area of 1920x1040 at the origin
  // it is 1910, 1004.
  FSettings = ::LoadPreviewSettings(FMain, area.x() + area.width() - FrameAllowanceX,
                                    area.y() + area.height() - FrameAllowanceY);
  actReadOnly->setChecked(FSettings.ReadOnly);
  memMail->setReadOnly(FSettings.ReadOnly);
  FStartTab = FSettings.Tab;
  // Stored sizes below the window's minimum of 300x350 are raised to it.
  resize(std::max(FSettings.Width, 300), std::max(FSettings.Height, 350));
  ApplyFont();
  // Placement comes after the resize because PlaceWindow uses the window's width and height.
  PlaceWindow();
  // Maximizing after placement leaves the stored position as the normal geometry to restore to.
  if (FSettings.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmPreview::PlaceWindow() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  int left = FSettings.Left;
  int top = FSettings.Top;
  // A position is taken when another visible preview has its top-left corner exactly there.
  auto taken = [this](int x, int y) {
    for (TfrmPreview* w : Windows())
      if (w != this && w->isVisible() && w->pos() == QPoint(x, y)) return true;
    return false;
  };
  int moves = 0;
  // Cascades 32 pixels down and right per step. Near the bottom it jumps 72 right and back to the
  // top, and past the right edge it returns to the left, 40 lower. Example: stored 100,100 held by
  // another window gives 132,132. After 100 steps a still-taken spot falls back to 0,0.
  while (taken(left, top) && moves < 100) {
    if (area.height() < top + height() + 32) {
      left += 72;
      top = 0;
    } else {
      left += 32;
      top += 32;
    }
    if (area.width() < left + width()) {
      left = 0;
      top += 40;
    }
    ++moves;
  }
  if (taken(left, top)) left = top = 0;
  move(left, top);
}

void TfrmPreview::ApplyFont() {
  // A stored size of 0 or less falls back to 8 points.
  QFont font(Q(FSettings.FontName), FSettings.FontSize > 0 ? FSettings.FontSize : 8);
  font.setStyleHint(QFont::Monospace);  // "Courier New" falls back to the system's fixed font
  const QString style = Q(FSettings.FontStyle);
  // The style is a list of flag names, and each name present switches on its attribute.
  font.setBold(style.contains("fsBold"));
  font.setItalic(style.contains("fsItalic"));
  font.setUnderline(style.contains("fsUnderline"));
  font.setStrikeOut(style.contains("fsStrikeOut"));
  memMail->setFont(font);
  memMail->document()->setDefaultFont(font);
  // A stored colour $00BBGGRR; system colours (negative) keep the theme's text colour.
  if (FSettings.FontColor >= 0) {
    const int c = FSettings.FontColor;
    QPalette p = memMail->palette();
    // The low byte is red: for example, a stored 255 gives pure red.
    p.setColor(QPalette::Text, QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
    memMail->setPalette(p);
  }
}

TPreviewSettings TfrmPreview::CurrentSettings() const {
  TPreviewSettings s = FSettings;
  s.ReadOnly = actReadOnly->isChecked();
  s.Maximized = isMaximized();
  // When maximized, the normal geometry is stored, so the next window opens at its restored place;
  // otherwise pos() gives the frame's corner.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  s.Left = isMaximized() ? normal.x() : pos().x();
  s.Top = isMaximized() ? normal.y() : pos().y();
  s.Width = normal.width();
  s.Height = normal.height();
  const QFont font = memMail->font();
  s.FontName = font.family().toStdString();
  // A font sized in pixels reports pointSize -1; the stored size is then kept.
  s.FontSize = font.pointSize() > 0 ? font.pointSize() : s.FontSize;
  QStringList styles;
  if (font.bold()) styles << "fsBold";
  if (font.italic()) styles << "fsItalic";
  if (font.underline()) styles << "fsUnderline";
  if (font.strikeOut()) styles << "fsStrikeOut";
  s.FontStyle = styles.join(',').toStdString();
  // The current tab becomes the start tab next time.
  s.Tab = tsMessageParts->currentIndex();
  return s;
}

void TfrmPreview::SavePreviewSettings() {
  // The tool bar layout is written only after Customize was opened in this window, even if it was
  // cancelled.
  if (FLayoutChanged) SaveToolbarLayout();
  ::SavePreviewSettings(FMain, CurrentSettings());
}

// The tool bar layout: which commands the tool bar shows, in order, and whether
// their captions are shown, as a small INI text.
void TfrmPreview::LoadToolbarLayout() {
  const QString fileName = CustomizeFileName();
  // Without the file, the tool bar keeps the defaults set in CreateWidgets.
  if (!QFile::exists(fileName)) return;
  TIniFile ini(fileName.toStdString());
  ini.Load();
  const std::string section = "frmPreviewInstance.toolbarPreview";
  // The default list applies when the Buttons key is missing. "|" adds a separator, and names that
  // match no action are skipped.
  const QStringList buttons = Q(ini.ReadString(section, "Buttons", DefaultButtons().join(',').toStdString()))
                                  .split(',', Qt::SkipEmptyParts);
  toolbarPreview->clear();
  for (const QString& name : buttons) {
    if (name == "|") {
      toolbarPreview->addSeparator();
      continue;
    }
    for (QAction* a : {actSave, actPrint, actReply, actDelete})
      if (a->objectName() == name) toolbarPreview->addAction(a);
  }
  toolbarPreview->setToolButtonStyle(
      ini.ReadBool(section, "ShowCaptions", true) ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void TfrmPreview::SaveToolbarLayout() {
  TIniFile ini(CustomizeFileName().toStdString());
  const std::string section = "frmPreviewInstance.toolbarPreview";
  QStringList buttons;
  // Separators are written as "|", matching what LoadToolbarLayout reads.
  for (QAction* a : toolbarPreview->actions()) buttons << (a->isSeparator() ? QString("|") : a->objectName());
  ini.WriteString(section, "Buttons", buttons.join(',').toStdString());
  ini.WriteBool(section, "ShowCaptions", toolbarPreview->toolButtonStyle() != Qt::ToolButtonIconOnly);
  ini.UpdateFile(true);
}

void TfrmPreview::Customize() {
  FLayoutChanged = true;
  QDialog dialog(this);
  dialog.setWindowTitle(TranslateQ("Customize"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  QStringList shown;
  for (QAction* a : toolbarPreview->actions())
    if (!a->isSeparator()) shown << a->objectName();
  QList<QAction*> all = {actSave, actPrint, actReply, actDelete};
  // Puts the shown commands first, in tool bar order. Hidden ones rank 100 and follow; stable_sort
  // keeps them in default order.
  std::stable_sort(all.begin(), all.end(), [&](QAction* x, QAction* y) {
    const auto ix = shown.indexOf(x->objectName()), iy = shown.indexOf(y->objectName());
    return (ix < 0 ? 100 : ix) < (iy < 0 ? 100 : iy);
  });
  for (QAction* a : all) {
    auto* item = new QListWidgetItem(a->icon(), a->text().remove('&'), list);
    item->setData(Qt::UserRole, a->objectName());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setCheckState(shown.contains(a->objectName()) ? Qt::Checked : Qt::Unchecked);
  }
  list->setDragDropMode(QAbstractItemView::InternalMove);
  layout->addWidget(list);
  auto* captions = new QCheckBox(TranslateQ("Show text labels"), &dialog);
  captions->setChecked(toolbarPreview->toolButtonStyle() != Qt::ToolButtonIconOnly);
  layout->addWidget(captions);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel leaves the tool bar as it was.
  if (dialog.exec() != QDialog::Accepted) return;
  // Rebuilt from the checked rows in their dragged order; the dialog offers no separators, so any
  // earlier ones are dropped.
  toolbarPreview->clear();
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->checkState() != Qt::Checked) continue;
    for (QAction* a : all)
      if (a->objectName() == list->item(i)->data(Qt::UserRole).toString()) toolbarPreview->addAction(a);
  }
  toolbarPreview->setToolButtonStyle(captions->isChecked() ? Qt::ToolButtonTextBesideIcon
                                                           : Qt::ToolButtonIconOnly);
}

// ---- commands ----------------------------------------------------------------

void TfrmPreview::actSaveExecute() {
  QString selected;
  const QString proposal = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(Q(ProposedSaveName(FData.Message.Subject)) + ".eml");
  QString fileName = QFileDialog::getSaveFileName(
      this, TranslateQ("Save"), proposal,
      "Outlook Express (*.eml);;Text File (*.txt);;E-Mail Message (*.msg);;All Files (*)", &selected);
  if (fileName.isEmpty()) return;
  // An extension is added only when the typed name has none, chosen from the selected filter; "All
  // Files" adds none.
  if (QFileInfo(fileName).suffix().isEmpty()) {
    if (selected.startsWith("Text"))
      fileName += ".txt";
    else if (selected.startsWith("E-Mail"))
      fileName += ".msg";
    else if (selected.startsWith("Outlook"))
      fileName += ".eml";
  }
  QString error;
  if (!SaveToFile(fileName, &error)) ::ShowMessageDlg(error.toStdString(), TMsgDlgType::Error, mbOK, 0, this);
}

bool TfrmPreview::SaveToFile(const QString& fileName, QString* error) {
  // .txt in any case writes the text form, built from the data and the text as shown; any other
  // extension writes the raw message unchanged.
  const bool text = QFileInfo(fileName).suffix().toUpper() == "TXT";
  const std::string content = text ? TextFileForm(FData, ShownText().toStdString()) : FData.RawText;
  QFile file(fileName);
  // Fails when the open, the full write or the flush fails, with an error naming the file; a
  // failed write can leave a partial file behind.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.flush()) {
    if (error) *error = fileName + ": " + file.errorString();
    return false;
  }
  return true;
}

void TfrmPreview::actPrintExecute() {
  // HighResolution makes the printer report its real dpi, from which PrintMessage scales its
  // layout.
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(Q(FData.Message.Subject));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

void TfrmPreview::PrintTo(QPrinter& printer) {
  // The header values are taken from the fields as shown, so the date prints as displayed; CC and
  // X-Mailer are not printed.
  PrintMessage(printer,
               {{TranslateQ("From"), edFrom->text()},
                {TranslateQ("To"), edTo->text()},
                {TranslateQ("Date"), edDate->text()},
                {TranslateQ("Subject"), edSubject->text()}},
               ShownText());
}

void TfrmPreview::actReplyExecute() {
  // The reply is written in the desktop's mail program, through a "mailto:" link: without
  // one nothing would open, so the user is told what is missing and how to set it.
  if (DesktopMailPrograms().empty()) {
    ::ShowMessageDlg(Translate("No mail program is set up to write the reply.\n\nInstall a mail program "
                               "(such as Thunderbird or Evolution) and choose it as the program for "
                               "e-mail in the desktop's settings (Default Applications), then press "
                               "Reply again."),
                     TMsgDlgType::Information, mbOK, 0, this);
    return;
  }
  QString selected = memMail->textCursor().selectedText();
  // A selection of at least two characters is quoted instead of the whole text. A selection marks
  // paragraph breaks with U+2029, and these are turned back into newlines.
  const QString text = selected.size() >= 2 ? selected.replace(QChar(0x2029), '\n') : ShownText();
  PreviewReply(FMain, FData, text.toStdString());
}

void TfrmPreview::actDeleteExecute() {
  if (PreviewDelete(FMain, FData)) {
    hide();
    close();
  }
}

void TfrmPreview::OpenPart(int row) { FAttachments->Open(row); }

bool TfrmPreview::SavePart(int row, const QString& fileName, QString* error) {
  return FAttachments->Save(row, fileName, error);
}

// ---- keys, focus and closing --------------------------------------------------

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
  // Escape stops a running download while the progress panel shows; otherwise it closes the
  // window.
  if (event->key() == Qt::Key_Escape) {
    if (panProgress->isVisible())
      Stop();
    else
      close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit) {
    // Focus-in selects all through a zero timer, so it runs after the focus handling. The first
    // mouse release after focusing selects again, because the click would otherwise place the
    // cursor and drop the selection.
    if (event->type() == QEvent::FocusIn) {
      FSelectAllOnPress = true;
      QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::MouseButtonRelease && FSelectAllOnPress) {
      FSelectAllOnPress = false;
      QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
  }
  // The event is never consumed, so the field still handles it.
  return QWidget::eventFilter(watched, event);
}

void TfrmPreview::closeEvent(QCloseEvent* event) {
  // Closing is refused while OK is disabled during a download; Stop and OpenPreview enable it
  // again.
  if (!btnOK->isEnabled()) {
    event->ignore();
    return;
  }
  SavePreviewSettings();
  // Temporary files written for opened parts are removed on close; the destructor removes them
  // again.
  FTemp.Remove();
  event->accept();
}
