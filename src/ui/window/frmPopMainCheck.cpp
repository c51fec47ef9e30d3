// The main window's part in an account check: the "Connection Error" window, the
// progress panel in the status bar with its Stop button, and the Esc key.
#include <algorithm>

#include <QHBoxLayout>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>

#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "mail/PluginProtocol.h"
#include "ui/window/ConnectionErrorForm.h"
#include "ui/common/LanguageUi.h"
#include "ui/window/frmPopMain.h"

void TfrmPopMain::CreateProgressPanel() {
  FProgressPanel = new QWidget(this);
  FProgressPanel->setObjectName("pnlProgress");
  auto* layout = new QHBoxLayout(FProgressPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  FProgressBar = new QProgressBar(FProgressPanel);
  FProgressBar->setObjectName("barProgress");
  FProgressBar->setTextVisible(false);
  FProgressBar->setMaximumWidth(160);
  FProgressBar->setRange(0, 1);
  FProgressBar->setValue(0);
  btnStop = new QToolButton(FProgressPanel);
  btnStop->setObjectName("btnStop");
  btnStop->setText("Stop");
  btnStop->setToolTip("Stop and disconnect.");
  connect(btnStop, &QToolButton::clicked, this, &TfrmPopMain::StopClick);
  layout->addWidget(FProgressBar);
  layout->addWidget(btnStop);
  statusBar()->addPermanentWidget(FProgressPanel);
  FProgressPanel->hide();

  // Esc anywhere in the main window (dialogs keep their own Esc).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TfrmPopMain::EscapePressed);
}

void TfrmPopMain::ShowConnectionError(int account, const std::string& text) {
  QString name;
  if (account >= 1 && account <= FMain.Accounts.Count())
    name = QString::fromStdString(FMain.Account(account).Name);
  // One window at a time: a later error (another account in the same pass, or the
  // next timer check) updates the open window instead of piling up new ones.
  if (!FConnectionError) {
    FConnectionError = new TfrmConnectionError(this);
    FConnectionError->setAttribute(Qt::WA_DeleteOnClose);
    TranslateForm(FConnectionError);
  }
  FConnectionError->SetError(name, QString::fromStdString(text));
  // Hidden in the tray, the window stands alone as a notice; beside a shown main
  // window it comes on top of it, focused.
  FConnectionError->show();
  RaiseConnectionError();
}

void TfrmPopMain::RaiseConnectionError() {
  if (!FConnectionError || !FConnectionError->isVisible()) return;
  if (isVisible() && windowHandle() && FConnectionError->windowHandle())
    FConnectionError->windowHandle()->setTransientParent(windowHandle());
  FConnectionError->raise();
  if (isVisible() && !isMinimized()) FConnectionError->activateWindow();
}

void TfrmPopMain::ShowProgressPanel(bool visible) {
  if (!visible) FProgressBar->setRange(0, 1), FProgressBar->setValue(0);
  FProgressPanel->setVisible(visible);
}

void TfrmPopMain::SetProgress(long long done, long long total) {
  // A total of 0 (the start of a check, an empty mailbox) shows an empty bar. Counts
  // are scaled into int range so a huge byte total cannot overflow the bar.
  if (total <= 0) {
    FProgressBar->setRange(0, 1);
    FProgressBar->setValue(0);
    return;
  }
  const long long scale = total > 1000000 ? total / 1000000 + 1 : 1;
  FProgressBar->setRange(0, static_cast<int>(total / scale));
  FProgressBar->setValue(static_cast<int>(std::clamp(done, 0LL, total) / scale));
}

// The page buttons are plain tool buttons whose hover state Qt clears by itself when
// the cursor comes back, so nothing stays highlighted after the busy cursor.
void TfrmPopMain::ResetToolbarHighlight() {}

void TfrmPopMain::StopClick() { StopChecking(FMain); }

void TfrmPopMain::EscapePressed() {
  bool open = FMain.Busy.Any();
  for (int n = 1; n <= FMain.Accounts.Count() && !open; ++n) {
    TPluginProtocol* proto = FMain.Account(n).ProtocolObj;
    try {
      open = proto && proto->Connected();
    } catch (...) {
    }
  }
  StopChecking(FMain);
  if (!open) HideMainWindow();
}

TfrmConnectionError* TfrmPopMain::ConnectionErrorWindow() const { return FConnectionError.data(); }
