/*
 * Test double for the core's user interface. Each override appends one short text naming the call
 * and its arguments to Calls, so a test compares the whole sequence with a literal vector. Queries
 * are answered from the Visible and SelectedTab fields, which a test sets, and are not recorded.
 */
#pragma once
// A TUserInterface that records the visible calls the core makes, in order.
#include <string>
#include <vector>

#include "state/UserInterface.h"

class TRecordingUI : public TUserInterface {
 public:
  // Texts in call order; arguments follow the call name after a space.
  std::vector<std::string> Calls;
  bool Visible = false;
  int SelectedTab = -1;

  void ProcessMessages() override { Calls.push_back("ProcessMessages"); }
  void ShowMainWindow() override { Calls.push_back("ShowMainWindow"); }
  void HideMainWindow() override { Calls.push_back("HideMainWindow"); }
  void ShowMessagesPage() override { Calls.push_back("ShowMessagesPage"); }
  // Not recorded, so reading visibility does not change the expected sequence.
  bool MainWindowVisible() const override { return Visible; }
  void PopupTrayMenu() override { Calls.push_back("PopupTrayMenu"); }
  void UpdateTrayIcon() override { Calls.push_back("UpdateTrayIcon"); }
  void UpdateAccountTab(int account, bool checking) override {
    // " checking" is added only when checking is true, so a plain tab update shows just the
    // account number.
    Calls.push_back("UpdateAccountTab " + std::to_string(account) + (checking ? " checking" : ""));
  }
  void ShowAccountMessages(int account) override {
    Calls.push_back("ShowAccountMessages " + std::to_string(account));
  }
  int SelectedAccountTab() const override { return SelectedTab; }
  void LoadToolbarLayout(const std::string& fileName) override {
    Calls.push_back("LoadToolbarLayout " + fileName);
  }
  void ApplyStayOnTop() override { Calls.push_back("ApplyStayOnTop"); }
  void ApplyLanguage() override { Calls.push_back("ApplyLanguage"); }
  void EnableAccountFields(bool enabled) override {
    // The flag is written as 1 or 0; PopMain_test looks for "EnableAccountFields 0" to find where
    // start-up reaches the window steps.
    Calls.push_back(std::string("EnableAccountFields ") + (enabled ? "1" : "0"));
  }
};
