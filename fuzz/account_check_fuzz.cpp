// The account check end to end over a fuzzed server: a whole check (retrieval, the
// filter with its junk archive, the deletion and the quiet re-check) against a POP3
// server whose every byte is input. Each connection of the check gets the next
// session of the input (sessions are separated by a line "~~"); a connection beyond
// the last gets a server that says nothing. Nothing may crash, loop or hang, and the
// check always ends. Input: a byte of settings, then the sessions.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "RecordingUI.h"
#include "ScriptedStream.h"
#include "check/AccountCheck.h"
#include "mail/PluginPOP3.h"
#include "state/PopMain.h"

namespace {
// A private folder for the check's files, emptied before each input.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/tarnwell-fuzz-XXXXXX";
    const char* made = ::mkdtemp(name);
    if (!made) std::abort();
    return std::string(made) + "/";
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInput in(data, size);
  const uint8_t settings = in.Byte();
  const std::vector<std::string> sessions = fuzz::Split(in.Rest(), "\r\n~~\r\n");

  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  std::filesystem::create_directories(Folder(), ec);

  TRecordingUI ui;
  TPopMain main(ui);
  main.Paths.DataFolder = Folder();
  main.Paths.ProgramFolder = Folder();
  main.Paths.IniFileName = Folder() + "settings.ini";
  main.Paths.RulesLogFileName = Folder() + "Rules.log";
  main.Settings.QuickCheck = settings & 1;
  main.Settings.SafeDelete = settings & 2;
  main.Settings.GetBody = settings & 4;
  main.Settings.IgnoreRetrieveErrors = settings & 8;
  main.Settings.TimeOut = 1;
  main.Settings.CheckOnline = false;
  if (settings & 16) main.Lists.Allow.Add("*@known.example");
  if (settings & 32) main.Lists.Block.Add("*@spam.example");

  TAccountItem& a = main.Accounts.Add();
  a.Name = "Fuzz";
  a.Server = "mail.example";
  a.Port = 110;
  a.Login = "alice";
  a.Password = "secret";
  a.TLS = "off";
  a.Enabled = true;
  a.ProtocolObj = main.Mail.ProtocolList[0].Plugin;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();

  auto* pop3 = static_cast<TPluginPOP3*>(main.Mail.ProtocolList[0].Plugin);
  size_t next = 0;
  pop3->StreamFactory = [&] {
    const std::string session = next < sessions.size() ? sessions[next] : std::string();
    ++next;
    return std::make_unique<testsupport::TScriptedStream>(session);
  };
  CheckAccount(main, 1, true);
  // One check connects for itself, its deletion and its re-check: never more.
  if (next > 3) std::abort();
  return 0;
}
