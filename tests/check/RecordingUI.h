#pragma once
// A user interface that records what the core shows, as short event texts, and
// answers questions with a preset button. ProcessMessages runs an optional hook so a
// test can act "in the middle" of a check, as a user command would.
#include <functional>
#include <string>
#include <vector>

#include "state/UserInterface.h"

class TRecordingUI : public TUserInterface {
 public:
  std::vector<std::string> Events;
  int Selected = 0;                 // the selected message-list tab's account
  int Answer = mrNo;                // result of every dialog
  bool InTray = false;
  std::function<void()> OnProcessMessages;

  void ProcessMessages() override {
    if (OnProcessMessages) OnProcessMessages();
  }
  int ShowMessageDlg(const std::string& text, TMsgDlgType, int) override {
    Events.push_back("dialog: " + text);
    return Answer;
  }
  void UpdateAccountTab(int account, bool checking) override {
    Events.push_back("tab " + std::to_string(account) + (checking ? " checking" : " normal"));
  }
  void ShowAccountMessages(int account) override { Events.push_back("show " + std::to_string(account)); }
  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind, int) override {
    Events.push_back("balloon: " + title + ": " + text);
  }
  void ShowConnectionError(int account, const std::string& text) override {
    Events.push_back("connection error " + std::to_string(account) + ": " + text);
  }
  int SelectedAccountTab() const override { return Selected - 1; }
  void NotifyNewMail(int account) override { Events.push_back("new mail " + std::to_string(account)); }
  void ShowImportantMessages(int account) override { Events.push_back("important " + std::to_string(account)); }
  void ShowMailInfo(bool onlyWithMail) override { Events.push_back("mail info"); }
  void StartTimer(int id, int intervalMs, bool singleShot) override {
    Events.push_back("start timer " + std::to_string(id) + " " + std::to_string(intervalMs) +
                     (singleShot ? " once" : ""));
  }
  void StopTimer(int id) override { Events.push_back("stop timer " + std::to_string(id)); }

  // Events that begin with prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : Events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};
