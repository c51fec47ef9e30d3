#pragma once
// A TPopMain with accounts served by in-memory mailboxes, for tests of the check's
// decisions. Data files go to a temporary folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MemoryProtocol.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "state/PopMain.h"

// A small message; n makes its subject, sender and Message-ID unique.
inline std::string SampleMessage(int n, const std::string& extraHeaders = "") {
  return "From: Sender " + std::to_string(n) + " <s" + std::to_string(n) +
         "@example.org>\r\n"
         "To: Me <me@example.test>\r\n"
         "Subject: Message " +
         std::to_string(n) +
         "\r\n"
         "Date: Tue, 15 Dec 2026 10:" +
         (n < 10 ? "0" : "") + std::to_string(n % 60) +
         ":00 +0000\r\n"
         "Message-ID: <m" +
         std::to_string(n) + "@example.org>\r\n" + extraHeaders + "\r\nBody of message " + std::to_string(n) +
         "\r\n";
}

class CheckFixture : public ::testing::Test {
 protected:
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main{UI};
  std::vector<std::unique_ptr<TMemoryProtocol>> Boxes;

  void SetUp() override {
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesLogFileName = Dir.File("Rules.log");
    UI.DialogAnswer = mrNo;  // every question of a check is answered No
  }

  // Adds an enabled account with its own mailbox of messages 1..count.
  TMemoryProtocol& AddAccount(int count, const std::string& name = "") {
    Boxes.push_back(std::make_unique<TMemoryProtocol>());
    TMemoryProtocol& box = *Boxes.back();
    for (int i = 1; i <= count; ++i) box.Messages.push_back({"uid-" + std::to_string(i), SampleMessage(i)});
    TAccountItem& a = Main.Accounts.Add();
    a.Name = name.empty() ? "Account " + std::to_string(Main.Accounts.Count()) : name;
    a.Enabled = true;
    a.Interval = 5;
    a.ProtocolObj = &box;
    a.Mail = std::make_shared<TMailItems>();
    a.ViewedIds = std::make_shared<TViewedIds>();
    return box;
  }
};
