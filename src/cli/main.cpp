// tarnwell-cli: the program without a window, for scripts, cron and tests.
//   tarnwell-cli check [DATAFOLDER] [--json] [--passes N]
//   tarnwell-cli scramble            (password on standard input)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "state/PopMain.h"
#include "cli/CheckLoader.h"
#include "cli/CheckReport.h"
#include "cli/HeadlessInterface.h"
#include "cli/ShowCommand.h"
#include "check/CheckScheduler.h"
#include "store/AccountStore.h"

namespace {

int Usage() {
  std::cerr << "Usage: tarnwell-cli check [DATAFOLDER] [--json] [--passes N]\n"
               "       tarnwell-cli scramble   (reads a password from standard input)\n"
            << ShowUsage;
  return 2;
}

int Scramble() {
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.size() > 255) {
    std::cerr << "tarnwell-cli: a password has at most 255 bytes\n";
    return 2;
  }
  std::cout << ScramblePassword(password) << "\n";
  return 0;
}

int Check(const std::vector<std::string>& args) {
  bool json = false;
  int passes = 1;
  std::vector<std::string> params;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--passes" && i + 1 < args.size()) {
      char* end = nullptr;
      long v = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || v < 1 || v > 1000000) return Usage();
      passes = static_cast<int>(v);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage();
    } else if (params.empty()) {
      params.push_back(args[i]);
    } else {
      return Usage();
    }
  }

  THeadlessInterface ui(std::cerr);
  TPopMain main(ui);
  ui.SetMain(&main);
  main.Params = params;
  try {
    LoadForCheck(main);
  } catch (const std::exception& e) {
    std::cerr << "tarnwell-cli: cannot load the data folder: " << EscapeControls(e.what()) << "\n";
    return 1;
  }

  bool failed = false;
  for (int pass = 1; pass <= passes; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    try {
      CheckAllAccounts(main);
    } catch (const std::exception& e) {
      std::cerr << "tarnwell-cli: " << EscapeControls(e.what()) << "\n";
      failed = true;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (passes > 1 || std::getenv("TARNWELL_CLI_TIMES")) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "pass %d: %.3f s", pass, seconds);
      std::cerr << buf << "\n";
    }
  }
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    if (a.Enabled && a.Error) failed = true;
  }
  std::cout << (json ? JsonReport(main) : TextReport(main)) << std::flush;
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "scramble" && args.empty()) return Scramble();
  if (command == "check") return Check(args);
  if (command == "show") return ShowCommand(args, std::cout, std::cerr);
  return Usage();
}
