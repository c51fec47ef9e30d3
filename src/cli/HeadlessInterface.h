#pragma once
// The headless face of the program for tarnwell-cli: it never asks (a question is
// answered No), shows errors on standard error and ignores everything else visible.
#include <iosfwd>
#include <map>
#include <string>

#include "state/UserInterface.h"

class TPopMain;

class THeadlessInterface : public TUserInterface {
 public:
  explicit THeadlessInterface(std::ostream& errors);
  // The state whose account names the error lines mention; set once it exists.
  void SetMain(TPopMain* main) { FMain = main; }
  // The last connection error of each account (by number), trimmed, as the
  // Connection Error window shows it.
  const std::map<int, std::string>& ConnectionErrors() const { return FConnectionErrors; }

  // ---- dialogs: errors go to standard error, questions are answered No ----
  int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) override;
  void ShowMessageModeless(const std::string& text, TMsgDlgType kind) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowConnectionError(int account, const std::string& text) override;

  // ---- notifications: only error and warning balloons are shown ----
  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind,
                   int seconds) override;
  void UpdateTrayIcon() override {}                        // no tray; the counts are computed in the core
  void ResetTrayIcon() override {}                         // no tray
  void PopupTrayMenu() override {}                         // no tray menu
  void NotifyNewMail(int account) override {}              // no sound, no window to bring up
  void ShowImportantMessages(int account) override {}      // no tray for the balloon
  void ShowMailInfo(bool onlyWithMail) override {}         // no pop-up; the report lists the counts
  void CloseMailInfo() override {}                         // no pop-up
  void PlaySoundFile(const std::string& path) override {}  // silent by design

  // ---- timers: one run checks once and ends, nothing is scheduled ----
  void StartTimer(int id, int intervalMs, bool singleShot) override {}  // no event loop
  void StopTimer(int id) override {}                                    // no event loop

  // ---- progress ----
  void SetBusyCursor(bool busy) override {}                      // no cursor
  void ShowProgressPanel(bool visible) override {}               // no panel
  void SetProgress(long long done, long long total) override {}  // no bar
  void ResetToolbarHighlight() override {}                       // no toolbar

  // ---- message view: there is no list; no tab is selected ----
  void AddAccountTab(int account) override {}                    // no tabs
  void UpdateAccountTab(int account, bool checking) override {}  // no tabs
  void ShowDeletingTab(int account) override {}                  // no tabs
  void ShowAccountMessages(int account) override {}              // no list
  void ClearMessageList() override {}                            // no list
  int SelectedAccountTab() const override { return -1; }
  bool MessagesPageActive() const override { return true; }

  // ---- window shell: there is no window; the work area is a nominal screen ----
  void ShowMainWindow() override {}    // no window
  void HideMainWindow() override {}    // no window
  void ShowMessagesPage() override {}  // no window
  bool MainWindowVisible() const override { return false; }
  void WorkArea(int& width, int& height) const override;
  void GetWindowState(TSettings& settings) override {}          // no window: the stored layout stays as read
  void ApplyWindowState(const TSettings& settings) override {}  // no window
  void LoadToolbarLayout(const std::string& fileName) override {}  // no toolbar
  void ApplyStayOnTop() override {}                                // no window
  void ApplyLanguage() override {}                                 // no window texts to translate
  void OpenDocument(const std::string& pathOrUrl) override {}      // a run never opens the desktop's handler

  // ---- pages: there are none ----
  void StateChanged(TStateChange what) override {}    // nothing shows the state but the run's own output
  void ShowAccountPage(int account) override {}       // no account page
  void EnableAccountFields(bool enabled) override {}  // no account page

  // Nothing to pump: the run has no event loop.
  void ProcessMessages() override {}

 private:
  void Line(const std::string& text);
  std::ostream& FErrors;
  TPopMain* FMain = nullptr;
  std::map<int, std::string> FConnectionErrors;
};
