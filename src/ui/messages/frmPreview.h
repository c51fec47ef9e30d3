#pragma once
// TfrmPreview: one previewed message in a window of its own. The tool bar (Save,
// Print, Reply, Delete), the header fields, the text with clickable links, the
// parts list, the "Body" / "Raw Message" tabs and the progress panel shown while
// the message downloads. Several windows may be open; each is independent,
// cascades from the stored position and releases itself (and its temporary files)
// when closed. The core does the work (commands/PreviewCommands.h).
#include <QPointer>
#include <QWidget>
#include <string>

#include "commands/PreviewCommands.h"
#include "model/PreviewSettings.h"
#include "platform/PrivateTempFolder.h"

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabBar;
class QTextBrowser;
class QToolBar;
class TPopMain;
class TPreviewAttachments;
struct TItemKey;

class TfrmPreview : public QWidget, public TPreviewView {
  Q_OBJECT
 public:
  explicit TfrmPreview(TPopMain& main, QWidget* parent = nullptr);
  ~TfrmPreview() override;

  // The Preview command on a row of account n (from 1): a junk row opens its
  // archive file, a message row is fetched from the server. Returns the window
  // when one stays open.
  static TfrmPreview* OpenPreview(TPopMain& main, int account, const TItemKey& key,
                                  QWidget* parent = nullptr);
  // The open preview windows, oldest first.
  static QList<TfrmPreview*> OpenWindows();

  // ---- widgets ----
  QToolBar* toolbarPreview = nullptr;
  QAction* actSave = nullptr;
  QAction* actPrint = nullptr;
  QAction* actReply = nullptr;
  QAction* actDelete = nullptr;
  QAction* actCustomize = nullptr;
  QLineEdit* edFrom = nullptr;
  QLineEdit* edTo = nullptr;
  QLineEdit* edCC = nullptr;
  QLineEdit* edDate = nullptr;
  QLineEdit* edSubject = nullptr;
  QLineEdit* edXMailer = nullptr;
  QTextBrowser* memMail = nullptr;
  QAction* actReadOnly = nullptr;
  QAction* actSelectFont = nullptr;
  QSplitter* splitter = nullptr;
  QListWidget* lvAttachments = nullptr;
  QAction* actAttachmentOpen = nullptr;
  QAction* actAttachmentSave = nullptr;
  QAction* actAttachmentSaveAll = nullptr;
  QTabBar* tsMessageParts = nullptr;
  QPushButton* btnOK = nullptr;
  QFrame* panProgress = nullptr;
  QPushButton* btnStop = nullptr;
  QLabel* lblProgress = nullptr;
  QProgressBar* barProgress = nullptr;

  const TPreviewData& Data() const { return FData; }
  bool JunkMode() const { return FData.Junk; }
  // The temporary files opened parts were written to.
  const TPrivateTempFolder& TempFolder() const { return FTemp; }
  // The text the text area shows now (LF lines).
  QString ShownText() const;

  // Shows data (already parsed) as a junk or file preview.
  void ShowData(const TPreviewData& data);
  // Fills the fields, text and parts list from the parsed message.
  void ShowParsedMessage();
  // Save to fileName: ".txt" as text with a short header, anything else as received.
  bool SaveToFile(const QString& fileName, QString* error = nullptr);
  // Prints the header fields, a bar and the text on printer, on as many pages as needed.
  void PrintTo(QPrinter& printer);
  // Parts list commands on row (from 0); Save writes to fileName without asking
  // (PreviewAttachments.h).
  void OpenPart(int row);
  bool SavePart(int row, const QString& fileName, QString* error = nullptr);
  // Selects tab 0 "Body" or 1 "Raw Message".
  void SelectTab(int tab);
  // Stop (the progress panel's button, Esc while downloading).
  void Stop();
  // The settings as the window would store them now.
  TPreviewSettings CurrentSettings() const;

  // ---- TPreviewView ----
  void PreviewOpened() override;
  void PreviewStage(const std::string& label) override;
  void PreviewProgress(int64_t done, int64_t total) override;
  bool PreviewStopRequested() override { return FStopRequested; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateWidgets();
  void CreateActions();
  void LoadPreviewSettings();
  void SavePreviewSettings();
  void PlaceWindow();
  void ApplyFont();
  void ShowTextInArea(const std::string& text, bool links);
  void ShowProgressPanel(bool visible);
  void PlaceProgressPanel();
  void TabChanged(int tab);
  void LoadToolbarLayout();
  void SaveToolbarLayout();
  void Customize();
  void actSaveExecute();
  void actPrintExecute();
  void actReplyExecute();
  void actDeleteExecute();
  void SetHeaderRow(QLineEdit* field, const std::string& text, bool show);
  QString CustomizeFileName() const;

  TPopMain& FMain;
  TPreviewData FData;
  TPreviewSettings FSettings;
  TPrivateTempFolder FTemp;
  QGridLayout* FHeaderGrid = nullptr;
  QWidget* FTextHost = nullptr;
  TPreviewAttachments* FAttachments = nullptr;  // the parts list and its commands
  bool FStopRequested = false;
  bool FDownloading = false;
  bool FLayoutChanged = false;
  bool FSelectAllOnPress = false;
  int FStartTab = 0;
};
