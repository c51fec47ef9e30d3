#pragma once
// The user interface of the core's tests: it records every call that shows or changes
// something as one text, "Name arguments", in order, and answers questions and queries
// with settable values. The idle hook counts its calls and runs an optional action, so a
// test can act "in the middle" of a transfer or check, as a user command would.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "state/UserInterface.h"

class TRecordingUI : public TUserInterface {
 public:
  // ---- what the core did ----
  std::vector<std::string> Calls;
  int IdleCalls = 0;

  // ---- settable answers ----
  std::deque<int> DialogAnswers;  // answers of ShowMessageDlg in turn; then DialogAnswer
  int DialogAnswer = mrNone;
  std::deque<bool> YesNoAnswers;  // answers of AskYesNo in turn; then No
  bool Visible = false;           // MainWindowVisible
  bool MessagesActive = true;     // MessagesPageActive
  int SelectedTab = -1;           // SelectedAccountTab: from 0, -1 for none
  int AreaWidth = 1024, AreaHeight = 768;
  std::function<void()> OnIdle;  // run by every ProcessMessages
  bool RecordIdle = false;       // ProcessMessages also goes into Calls

  // ---- reading the record ----
  // The calls that begin with prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : Calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  // The last call that begins with prefix; empty when there is none.
  std::string Last(const std::string& prefix) const {
    for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return {};
  }
  // How many calls read exactly call.
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
  }
  // The texts of the questions and message dialogs ("caption: text" for a yes/no question).
  std::vector<std::string> Dialogs() const { return Texts({"ShowMessageDlg ", "AskYesNo "}); }
  // The balloons as "title: text".
  std::vector<std::string> Balloons() const { return Texts({"ShowBalloon "}); }
  // The texts of the modeless messages.
  std::vector<std::string> Messages() const { return Texts({"ShowMessageModeless "}); }

  // ---- idle hook ----
  void ProcessMessages() override {
    ++IdleCalls;
    if (RecordIdle) Calls.push_back("ProcessMessages");
    if (OnIdle) OnIdle();
  }

  // ---- dialogs ----
  int ShowMessageDlg(const std::string& text, TMsgDlgType, int) override {
    Calls.push_back("ShowMessageDlg " + text);
    if (DialogAnswers.empty()) return DialogAnswer;
    const int a = DialogAnswers.front();
    DialogAnswers.pop_front();
    return a;
  }
  void ShowMessageModeless(const std::string& text, TMsgDlgType) override {
    Calls.push_back("ShowMessageModeless " + text);
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    Calls.push_back("AskYesNo " + caption + ": " + text);
    if (YesNoAnswers.empty()) return false;
    const bool a = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return a;
  }
  void ShowConnectionError(int account, const std::string& text) override {
    Calls.push_back("ShowConnectionError " + std::to_string(account) + ": " + text);
  }

  // ---- notifications ----
  void UpdateTrayIcon() override { Calls.push_back("UpdateTrayIcon"); }
  void ResetTrayIcon() override { Calls.push_back("ResetTrayIcon"); }
  void PopupTrayMenu() override { Calls.push_back("PopupTrayMenu"); }
  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind, int) override {
    Calls.push_back("ShowBalloon " + title + ": " + text);
  }
  void NotifyNewMail(int account) override { Calls.push_back("NotifyNewMail " + std::to_string(account)); }
  void ShowImportantMessages(int account) override {
    Calls.push_back("ShowImportantMessages " + std::to_string(account));
  }
  void ShowMailInfo(bool onlyWithMail) override {
    Calls.push_back(std::string("ShowMailInfo ") + Flag(onlyWithMail));
  }
  void CloseMailInfo() override { Calls.push_back("CloseMailInfo"); }
  void PlaySoundFile(const std::string& path) override { Calls.push_back("PlaySoundFile " + path); }

  // ---- timers ----
  void StartTimer(int id, int intervalMs, bool singleShot) override {
    Calls.push_back("StartTimer " + std::to_string(id) + " " + std::to_string(intervalMs) +
                    (singleShot ? " once" : ""));
  }
  void StopTimer(int id) override { Calls.push_back("StopTimer " + std::to_string(id)); }

  // ---- progress ----
  void SetBusyCursor(bool busy) override { Calls.push_back(std::string("SetBusyCursor ") + Flag(busy)); }
  void ShowProgressPanel(bool visible) override {
    Calls.push_back(std::string("ShowProgressPanel ") + Flag(visible));
  }
  void SetProgress(long long done, long long total) override {
    Calls.push_back("SetProgress " + std::to_string(done) + " " + std::to_string(total));
  }
  void ResetToolbarHighlight() override { Calls.push_back("ResetToolbarHighlight"); }

  // ---- message view ----
  void AddAccountTab(int account) override { Calls.push_back("AddAccountTab " + std::to_string(account)); }
  void UpdateAccountTab(int account, bool checking) override {
    Calls.push_back("UpdateAccountTab " + std::to_string(account) + (checking ? " checking" : ""));
  }
  void ShowDeletingTab(int account) override {
    Calls.push_back("ShowDeletingTab " + std::to_string(account));
  }
  void ShowAccountMessages(int account) override {
    Calls.push_back("ShowAccountMessages " + std::to_string(account));
  }
  void ClearMessageList() override { Calls.push_back("ClearMessageList"); }
  int SelectedAccountTab() const override { return SelectedTab; }
  bool MessagesPageActive() const override { return MessagesActive; }

  // ---- window shell ----
  void ShowMainWindow() override { Calls.push_back("ShowMainWindow"); }
  void HideMainWindow() override { Calls.push_back("HideMainWindow"); }
  void ShowMessagesPage() override { Calls.push_back("ShowMessagesPage"); }
  bool MainWindowVisible() const override { return Visible; }
  void WorkArea(int& width, int& height) const override {
    width = AreaWidth;
    height = AreaHeight;
  }
  void GetWindowState(TSettings&) override { Calls.push_back("GetWindowState"); }
  void ApplyWindowState(const TSettings&) override { Calls.push_back("ApplyWindowState"); }
  void LoadToolbarLayout(const std::string& fileName) override {
    Calls.push_back("LoadToolbarLayout " + fileName);
  }
  void ApplyStayOnTop() override { Calls.push_back("ApplyStayOnTop"); }
  void ApplyLanguage() override { Calls.push_back("ApplyLanguage"); }
  void OpenDocument(const std::string& pathOrUrl) override { Calls.push_back("OpenDocument " + pathOrUrl); }

  // ---- pages ----
  void StateChanged(TStateChange what) override {
    Calls.push_back(std::string("Changed ") + StateChangeName(what));
  }
  void ShowAccountPage(int account) override {
    Calls.push_back("ShowAccountPage " + std::to_string(account));
  }
  void EnableAccountFields(bool enabled) override {
    Calls.push_back(std::string("EnableAccountFields ") + Flag(enabled));
  }

 private:
  // A std::string, not a pointer: GCC 12 takes "std::string(...) + pointer" for an
  // overflow of the temporary once inlined (a false -Warray-bounds).
  static std::string Flag(bool b) { return b ? "1" : "0"; }
  // The rest of each call that begins with one of the prefixes, in order.
  std::vector<std::string> Texts(std::initializer_list<const char*> prefixes) const {
    std::vector<std::string> out;
    for (const auto& c : Calls)
      for (const char* p : prefixes)
        if (c.rfind(p, 0) == 0) out.push_back(c.substr(std::string(p).size()));
    return out;
  }
};
