#pragma once
// A TPopMain with its data and program folders in a scratch folder, one account and
// a recording user interface, for the filter's tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "mail/PluginProtocol.h"
#include "model/CurrentMessage.h"
#include "state/CheckRun.h"
#include "state/PopMain.h"

// The protocol object of a connection that delivers every message whole (a short text),
// so an unknown sender's message can be archived.
class TDeliversText : public TPluginProtocol {
 public:
  bool RetrieveRaw(int32_t n, char*& text) override {
    text = strdup(("Subject: message " + std::to_string(n) + "\r\n\r\nbody\r\n").c_str());
    return true;
  }
};

class FilterFixture : public ::testing::Test {
 protected:
  FilterFixture() : Main(UI) {
    Main.Paths.DataFolder = Dir.Path() + "data/";
    Main.Paths.ProgramFolder = Dir.Path() + "prog/";
    std::filesystem::create_directories(Main.Paths.DataFolder);
    std::filesystem::create_directories(Main.Paths.ProgramFolder);
    TAccountItem& acc = Main.Accounts.Add();
    acc.Name = "Home";
    acc.Login = "alice";
    acc.Server = "pop.mail.example.org";
  }

  // Parses raw header text into Check.CurrentMessage and adds its TMailItem as number n.
  TMailItem& Message(int n, const std::string& header, bool isNew = true) {
    Check.CurrentMessage.Clear();
    Check.CurrentMessage.LoadText(header, false);
    Check.CurrentMessage.ParseHeader();
    TMailItem& item = Main.Account(1).Mail->Add();
    item.MsgNum = n;
    item.FromAddress = Check.CurrentMessage.Sender.Address;
    item.From = Check.CurrentMessage.Sender.Name.empty() ? Check.CurrentMessage.Sender.Address
                                                         : Check.CurrentMessage.Sender.Name;
    item.Subject = Check.CurrentMessage.Subject;
    item.To = JoinAddresses(Check.CurrentMessage.Recipients);
    item.New = isNew;
    return item;
  }

  static std::string Header(const std::string& from, const std::string& subject,
                            const std::string& extra = "") {
    return "From: " + from + "\r\nTo: alice@example.org\r\nSubject: " + subject +
           "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\nMessage-ID: <1@x>\r\n" + extra + "\r\n";
  }

  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main;
  TCheckRun Check{true};  // the check the filtered messages belong to
};
