#pragma once
// A TPopMain with its data and program folders in a scratch folder, one account and
// a recording user interface, for the filter's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"
#include "model/CurrentMessage.h"

class FilterFixture : public ::testing::Test {
 protected:
  FilterFixture() : Main(UI) {
    Main.FDataFolder = Dir.Path() + "data/";
    Main.FProgramFolder = Dir.Path() + "prog/";
    std::filesystem::create_directories(Main.FDataFolder);
    std::filesystem::create_directories(Main.FProgramFolder);
    TAccountItem& acc = Main.Accounts.Add();
    acc.Name = "Home";
    acc.Login = "alice";
    acc.Server = "pop.mail.example.org";
    Main.NumAccounts = 1;
  }

  // Parses raw header text into Run.CurrentMessage and adds its TMailItem as number n.
  TMailItem& Message(int n, const std::string& header, bool isNew = true) {
    Run.CurrentMessage.Clear();
    Run.CurrentMessage.LoadText(header, false);
    Run.CurrentMessage.ParseHeader();
    TMailItem& item = Main.Account(1).Mail->Add();
    item.MsgNum = n;
    item.FromAddress = Run.CurrentMessage.Sender.Address;
    item.From = Run.CurrentMessage.Sender.Name.empty() ? Run.CurrentMessage.Sender.Address
                                                        : Run.CurrentMessage.Sender.Name;
    item.Subject = Run.CurrentMessage.Subject;
    item.To = JoinAddresses(Run.CurrentMessage.Recipients);
    item.New = isNew;
    return item;
  }

  static std::string Header(const std::string& from, const std::string& subject, const std::string& extra = "") {
    return "From: " + from + "\r\nTo: alice@example.org\r\nSubject: " + subject +
           "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\nMessage-ID: <1@x>\r\n" + extra + "\r\n";
  }

  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main;
  TCheckRun Run{true};  // the check the filtered messages belong to
};
