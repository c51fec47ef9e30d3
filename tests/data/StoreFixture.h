#pragma once
// A TPopMain over a scratch data folder, with a user interface that records messages.
#include <string>
#include <vector>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "base/FileLayer.h"
#include "state/PopMain.h"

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
    UI.DialogAnswer = mrOk;
    UI.AreaWidth = 1280;
    UI.AreaHeight = 1000;
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.InstallFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesFileName = Dir.File("Rules.ini");
  }
  std::string Ini() const { return testsupport::ReadFile(Main.Paths.IniFileName); }
};
