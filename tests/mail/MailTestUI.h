#pragma once
// A user-interface stand-in for mail tests: counts idle calls, runs an optional
// action from the idle hook (to press Stop mid-operation) and records messages.
#include <functional>
#include <string>
#include <vector>

#include "state/UserInterface.h"

class TMailTestUI : public TUserInterface {
 public:
  void ProcessMessages() override {
    ++IdleCalls;
    if (OnIdle) OnIdle();
  }
  void ShowMessageModeless(const std::string& text, TMsgDlgType kind) override { Messages.push_back(text); }

  int IdleCalls = 0;
  std::function<void()> OnIdle;
  std::vector<std::string> Messages;
};
