#pragma once
// A TPopMain over a scratch data folder, with a user interface that records messages.
#include <string>
#include <vector>

#include "TestPaths.h"
#include "state/PopMain.h"
#include "state/UserInterface.h"
#include "base/FileLayer.h"

struct TRecordingUI : TUserInterface {
  std::vector<std::string> Errors;
  int AppliedOptions = 0;
  int RulesShown = 0;
  bool RulesCanSave = false;
  int ShowMessageDlg(const std::string& text, TMsgDlgType kind, int buttons) override {
    Errors.push_back(text);
    return mrOk;
  }
  void ApplyOptions(bool) override { ++AppliedOptions; }
  void ShowRules(bool canSave) override {
    ++RulesShown;
    RulesCanSave = canSave;
  }
  void WorkArea(int& w, int& h) const override {
    w = 1280;
    h = 1000;
  }
};

// A file layer whose rename or write fails on demand.
struct TFailingLayer : TFileLayer {
  bool FailRename = false;
  bool FailWrite = false;
  bool WriteAll(int fd, const std::string& data, std::string& error) override {
    if (FailWrite) {
      // Half the data reaches the disk, then the disk is full.
      TFileLayer::WriteAll(fd, data.substr(0, data.size() / 2), error);
      error = "No space left on device";
      return false;
    }
    return TFileLayer::WriteAll(fd, data, error);
  }
  bool Rename(const std::string& from, const std::string& to, std::string& error) override {
    if (FailRename) {
      error = "Input/output error";
      return false;
    }
    return TFileLayer::Rename(from, to, error);
  }
};

struct TStoreFixture {
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main{UI};
  TStoreFixture() {
    Main.FDataFolder = Dir.Path();
    Main.FProgramFolder = Dir.Path();
    Main.FInstallFolder = Dir.Path();
    Main.FIniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.FRulesFileName = Dir.File("Rules.ini");
  }
  std::string Ini() const { return testsupport::ReadFile(Main.FIniFileName); }
};
