#pragma once
// TfrmInfo: the new-mail information pop-up. A borderless, light window at the
// bottom right of the screen with the new messages of every account and a
// summary per account; it fades in, closes itself after a delay, and closes on
// a click or when it loses activation.
#include <QFrame>
#include <QTimer>

class QAction;
class QTabWidget;
class QTreeWidget;
class TPopMain;

class TfrmInfo : public QFrame {
  Q_OBJECT
 public:
  // The three buttons run the main window's mail-client, review and
  // mark-viewed commands.
  TfrmInfo(TPopMain& main, QAction* startProgram, QAction* showMessages, QAction* markViewed,
           QWidget* parent = nullptr);
  ~TfrmInfo() override;

  // Fills both lists from the accounts; onlyWithMail leaves out accounts
  // without messages from the summary.
  void Fill(bool onlyWithMail);
  // Places the window at the bottom right of the work area and fades it in.
  void ShowFaded();

  QTabWidget* pgInfo = nullptr;
  QTreeWidget* lvInfoNew = nullptr;
  QTreeWidget* lvInfoSummary = nullptr;

 signals:
  void Closed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TPopMain& FMain;
  QTimer FCloseTimer;
  bool FFading = false;
  bool FWasActive = false;
};
