/*
 * Shows a message preview's parts as an icon list and lets the user open or save them. Each item
 * stores its part's Index in Qt::UserRole, and Open and Save find the part by that index, not by
 * row. Opening writes attachments and HTML-named parts into the private temp folder and hands them
 * to the system handler. It shows other text parts through the ShowText callback and refuses
 * executable parts before writing anything. The three actions belong to the window, and
 * UpdateCommands enables them from the selection.
 */
#include "ui/messages/PreviewAttachments.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

#include "commands/PreviewCommands.h"
#include "model/Language.h"
#include "model/ParsedMessage.h"
#include "platform/AttachmentSafety.h"
#include "platform/PrivateTempFolder.h"
#include "ui/common/LanguageUi.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/QtText.h"

namespace {

// Pictures of the parts list by icon number; executable parts carry a warning.
QIcon PartIcon(int icon, bool executable) {
  QStyle* style = QApplication::style();
  // Checked before the table, so an executable part gets the warning whatever its icon number.
  if (executable) return style->standardIcon(QStyle::SP_MessageBoxWarning);
  struct TThemeIcon {
    const char* Name;
    QStyle::StandardPixmap Fallback;
  };
  static const TThemeIcon icons[] = {
      {"application-octet-stream", QStyle::SP_FileIcon},
      {"text-x-generic", QStyle::SP_FileIcon},
      {"text-html", QStyle::SP_FileLinkIcon},
      {"image-x-generic", QStyle::SP_FileIcon},
      {"package-x-generic", QStyle::SP_DirIcon},
      {"application-x-executable", QStyle::SP_MessageBoxWarning},
      {"application-x-executable", QStyle::SP_MessageBoxWarning},
      {"message-rfc822", QStyle::SP_FileDialogDetailedView},
      {"audio-x-generic", QStyle::SP_MediaVolume},
      {"video-x-generic", QStyle::SP_MediaPlay},
  };
  // Numbers outside 0..9 use entry 0; icon 12, for example, shows as a generic octet-stream file.
  // The theme icon is preferred, and the style pixmap is used where the theme lacks that name.
  const TThemeIcon& entry = icons[icon >= 0 && icon <= 9 ? icon : 0];
  return QIcon::fromTheme(entry.Name, style->standardIcon(entry.Fallback));
}

}  // namespace

TPreviewAttachments::TPreviewAttachments(const TPreviewData& data, TPrivateTempFolder& temp, QWidget* window,
                                         QWidget* listParent)
    : QObject(window), FData(data), FTemp(temp), FWindow(window) {
  // The actions are parented to the window, so their lifetime follows the window rather than this
  // object.
  auto make = [window](QAction*& action, const char* name, const char* text) {
    action = new QAction(text, window);
    action->setObjectName(name);
  };
  make(FOpen, "actAttachmentOpen", "&Open...");
  make(FSave, "actAttachmentSave", "&Save...");
  make(FSaveAll, "actAttachmentSaveAll", "Save &All Attachments...");
  connect(FOpen, &QAction::triggered, this, [this] { OpenSelected(); });
  connect(FSave, &QAction::triggered, this, [this] { SaveSelected(); });
  connect(FSaveAll, &QAction::triggered, this, [this] { SaveAll(); });

  // The list goes into listParent, which may be a different widget from the window that owns the
  // actions.
  FList = new QListWidget(listParent);
  FList->setObjectName("lvAttachments");
  FList->setAccessibleName("Parts");
  FList->setMinimumHeight(72);
  FList->setViewMode(QListView::IconMode);
  FList->setIconSize(QSize(32, 32));
  FList->setGridSize(QSize(120, 64));
  FList->setWordWrap(true);
  FList->setMovement(QListView::Static);
  FList->setResizeMode(QListView::Adjust);
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FList, &QListWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  // A fresh menu is built for each request and blocks in exec. It does not own the actions, so
  // they survive its destruction.
  connect(FList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(FWindow);
    menu.addAction(FOpen);
    menu.setDefaultAction(FOpen);
    menu.addAction(FSave);
    menu.addSeparator();
    menu.addAction(FSaveAll);
    menu.exec(FList->viewport()->mapToGlobal(pos));
  });
  // Lets Return and Enter open the selection; see eventFilter.
  FList->installEventFilter(this);
}

// Items follow FData.Parts order. Their stored Index is the part's position in
// FData.Message.Parts, which Open reads with at().
void TPreviewAttachments::Fill() {
  FList->clear();
  for (const TPreviewPart& part : FData.Parts) {
    auto* item = new QListWidgetItem(PartIcon(part.Icon, part.Executable), Q(part.Name), FList);
    item->setData(Qt::UserRole, static_cast<int>(part.Index));
    // The tooltip has three lines: name, media type, and the size in the user's locale, for
    // example 1536 bytes as "1.50 KiB".
    QString tip = Q(part.Name) + "\n" + Q(part.MediaType) + "\n" + QLocale().formattedDataSize(part.Size);
    if (part.Executable) tip += "\n" + TranslateQ("Executable: never opened");
    item->setToolTip(tip);
  }
}

void TPreviewAttachments::UpdateCommands() {
  // Open and Save need a selection; Save All only needs at least one item.
  FOpen->setEnabled(!FList->selectedItems().isEmpty());
  FSave->setEnabled(!FList->selectedItems().isEmpty());
  FSaveAll->setEnabled(FList->count() > 0);
}

void TPreviewAttachments::Open(int row) {
  QListWidgetItem* item = FList->item(row);
  if (!item) return;
  const size_t index = static_cast<size_t>(item->data(Qt::UserRole).toInt());
  const TPreviewPart* part = nullptr;
  // Without a break, the last part with a matching Index wins.
  for (const TPreviewPart& p : FData.Parts)
    if (p.Index == index) part = &p;
  if (!part) return;
  if (part->Executable) {
    ::ShowMessageDlg(ExecutableRefusedText(), TMsgDlgType::Error, mbOK, 0, FWindow);
    return;
  }
  // at() throws std::out_of_range if the stored index is not a position in Message.Parts.
  const TMessagePart& mp = FData.Message.Parts.at(index);
  // Any name containing ".htm", ".html" included, is opened externally even when the part is not
  // an attachment.
  const bool htmlName = QString::fromStdString(part->Name).toLower().contains(".htm");
  if (mp.Attachment || htmlName) {
    std::string error;
    const std::string path = WritePartTo(FData, *part, FTemp, error);
    // An empty path means the write failed, and error holds the reason shown to the user.
    if (path.empty()) {
      ::ShowMessageDlg(Translate("Unable to Copy file.") + "\r\n\r\n" + error, TMsgDlgType::Error, mbOK, 0,
                       FWindow);
      return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
    return;
  }
  // Another text part: shown in the text area.
  if (ShowText) ShowText(ToLfLines(mp.Text));
}

// Returns false when the row is missing, when no part has the item's index, or when the file
// fails. Only the last case fills error, and with the file name.
bool TPreviewAttachments::Save(int row, const QString& fileName, QString* error) {
  QListWidgetItem* item = FList->item(row);
  if (!item) return false;
  const size_t index = static_cast<size_t>(item->data(Qt::UserRole).toInt());
  for (const TPreviewPart& p : FData.Parts) {
    if (p.Index != index) continue;
    const std::string& content = PartContent(FData, p);
    QFile file(fileName);
    // Truncate overwrites an existing file, and a short write counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !file.flush()) {
      if (error) *error = fileName;
      return false;
    }
    return true;
  }
  return false;
}

void TPreviewAttachments::OpenSelected() {
  const auto items = FList->selectedItems();
  // Only the first selected item is opened.
  if (!items.isEmpty()) Open(FList->row(items.front()));
}

void TPreviewAttachments::SaveSelected() {
  const auto items = FList->selectedItems();
  if (items.isEmpty()) return;
  const int row = FList->row(items.front());
  // The dialog proposes the Downloads folder, with the item's caption passed through
  // SafeAttachmentName.
  const QString proposal = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                               .filePath(Q(SafeAttachmentName(items.front()->text().toStdString())));
  const QString fileName = QFileDialog::getSaveFileName(FWindow, TranslateQ("Save"), proposal);
  // An empty name means the user cancelled.
  if (fileName.isEmpty()) return;
  QString error;
  if (!Save(row, fileName, &error))
    ::ShowMessageDlg(Translate("Failed to Save Attachment.") + "\r\n\r\n" + error.toStdString(),
                     TMsgDlgType::Error, mbOK, 0, FWindow);
}

void TPreviewAttachments::SaveAll() {
  for (int i = 0; i < FList->count(); ++i) {
    // Moving the current row selects one part at a time. Each part therefore gets its own save
    // dialog, and cancelling one skips only that part.
    FList->setCurrentRow(i);
    SaveSelected();
  }
}

bool TPreviewAttachments::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is consumed, so the list does not also act on it; every other event goes to the base
    // filter.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      OpenSelected();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
