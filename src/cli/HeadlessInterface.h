#pragma once
// The headless face of the program for tarnwell-cli: it never asks (a question is
// answered No), shows errors on standard error and ignores everything else visible.
#include <iosfwd>
#include <string>

#include "state/UserInterface.h"

class TPopMain;

class THeadlessInterface : public TUserInterface {
 public:
  explicit THeadlessInterface(std::ostream& errors);
  // The state whose account names the error lines mention; set once it exists.
  void SetMain(TPopMain* main) { FMain = main; }

  int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) override;
  void ShowMessageModeless(const std::string& text, TMsgDlgType kind) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowBalloon(const std::string& title, const std::string& text, TBalloonKind kind, int seconds) override;
  void ShowConnectionError(int account, const std::string& text) override;

 private:
  void Line(const std::string& text);
  std::ostream& FErrors;
  TPopMain* FMain = nullptr;
};
