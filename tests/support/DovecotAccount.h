#pragma once
// A TPopMain whose account 1 is a private Dovecot on loopback, reached through the
// built-in POP3 object, for integration tests of checking and deleting, with the
// shared recording user interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Dovecot.h"
#include "Pop3Account.h"
#include "RecordingUI.h"
#include "TestPaths.h"
#include "mail/PluginPOP3.h"
#include "state/PopMain.h"

class DovecotAccount : public ::testing::Test {
 protected:
  std::unique_ptr<testsupport::Dovecot> Server;
  testsupport::TempDir Dir;
  TRecordingUI UI;
  TPopMain Main{UI};

  void SetUp() override {
    if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
    Server = std::make_unique<testsupport::Dovecot>();
    Main.Paths.DataFolder = Dir.Path();
    Main.Paths.ProgramFolder = Dir.Path();
    Main.Paths.IniFileName = Dir.File("Tarnwell 1.0.ini");
    Main.Paths.RulesLogFileName = Dir.File("Rules.log");
    Main.Settings.TimeOut = 20;
    Main.Lists.Allow.Add("*");  // every sender known: the filter keeps the messages
    testsupport::AddPop3Account(Main, "Dovecot", Server->PlainPort(), Server->User(), Server->Password());
  }

  TAccountItem& Acc() { return Main.Account(1); }
  TMailItems& Mail() { return *Main.Account(1).Mail; }

  // Subjects of the listed messages, in list order, joined with "|".
  std::string Subjects() {
    std::string s;
    for (int i = 0; i < Mail().Count(); ++i) s += (i ? "|" : "") + Mail().Items(i).Subject;
    return s;
  }

  // Deletes message n through a connection of its own, as another mail program would.
  void DeleteElsewhere(int n) {
    TPluginPOP3 other;
    other.Security = TPop3Security::Off;
    other.Connect("127.0.0.1", Server->PlainPort(), "POP3", Server->User(), Server->Password(), 20000);
    other.Delete(n);
    other.Disconnect();
  }
};
