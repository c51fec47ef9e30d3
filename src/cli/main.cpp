// tarnwell-cli: the program without a window, for scripts, cron and tests.
// Every sub-command is one row of the table below: its name, a one-line summary for
// `tarnwell-cli --help`, its usage lines for `tarnwell-cli COMMAND --help` and the
// function that runs it. Exit codes: 0 done, 1 failed, 2 wrong arguments.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/Product.h"
#include "base/TextUtils.h"
#include "check/CheckScheduler.h"
#include "cli/AccountsCommand.h"
#include "cli/CheckLoader.h"
#include "cli/CheckReport.h"
#include "cli/ContactsCommand.h"
#include "cli/HeadlessInterface.h"
#include "cli/ShowCommand.h"
#include "cli/TrustCommand.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/PasswordStore.h"

namespace {

using TArgs = std::vector<std::string>;

const char* const CheckUsage =
    "  tarnwell-cli check [DATAFOLDER] [--json] [--passes N]\n"
    "Checks every enabled account once and prints its status, messages and junk entries\n"
    "(--json: as JSON, described in tarnwell-cli(1)). Exit 1 when an account failed;\n"
    "exit 2 when DATAFOLDER does not exist.\n";
const char* const ScrambleUsage =
    "  tarnwell-cli scramble\n"
    "Reads a password from standard input and prints it in the form the settings file keeps.\n";

int Scramble(const TArgs& args);
int Check(const TArgs& args);
int Show(const TArgs& args) { return ShowCommand(args, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1); }
int ImportAccounts(const TArgs& args) { return ImportAccountsCommand(args, std::cout, std::cerr); }
int Accounts(const TArgs& args) { return AccountsCommand(args, std::cout, std::cerr); }
int ImportContacts(const TArgs& args) { return ContactsCommand(args, std::cout, std::cerr); }
int Trust(const TArgs& args) { return TrustCommand(args, std::cout, std::cerr); }

struct TCliCommand {
  const char* Name;
  const char* Summary;
  const char* Usage;
  int (*Run)(const TArgs& args);
};

const TCliCommand Commands[] = {
    {"check", "check every enabled account once and print what waits", CheckUsage, Check},
    {"scramble", "scramble a password for the settings file", ScrambleUsage, Scramble},
    {"show", "print one message from a server or an archived junk file", ShowUsage, Show},
    {"accounts", "list the accounts of the settings", AccountsUsage, Accounts},
    {"import-accounts", "import accounts from Thunderbird, Evolution or GNOME Online Accounts",
     ImportAccountsUsage, ImportAccounts},
    {"import-contacts", "put the addresses of address books on the allow list", ContactsUsage,
     ImportContacts},
    {"trust-certificate", "show a server's certificate and trust it for one account", TrustUsage, Trust},
};

void PrintHelp(std::ostream& out) {
  out << "Usage: tarnwell-cli COMMAND [ARGUMENTS]\n"
         "       tarnwell-cli --help | --version\n\n"
         "Checks POP3 mailboxes with the settings of "
      << ProductTitle
      << " without a window.\n\n"
         "Commands:\n";
  for (const TCliCommand& c : Commands) {
    std::string name = c.Name;
    name.resize(18, ' ');
    out << "  " << name << c.Summary << "\n";
  }
  out << "\nRun 'tarnwell-cli COMMAND --help' for a command's arguments.\n"
         "DATAFOLDER is the folder of the settings file; without it the program's default.\n";
}

int Usage(const char* usage) {
  std::cerr << "Usage:\n" << usage;
  return 2;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// A data folder named on the command line must exist: a mistyped name must not
// quietly become a new, empty configuration.
bool DataFolderMissing(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return false;
  std::cerr << "tarnwell-cli: the data folder " << folder << " does not exist\n";
  return true;
}

int Scramble(const TArgs& args) {
  if (!args.empty()) return Usage(ScrambleUsage);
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

// Standard output into a pipe takes 64 KiB before the writer waits for the reader: a
// report of megabytes goes in far fewer rounds through a pipe of 1 MiB (the system's
// usual most for a process without privileges; a refusal leaves the pipe as it was).
void WidenOutputPipe() {
  struct stat st;
  if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
}

// The process ends once the report is out: the accounts' messages go back to the
// system with it, not block by block (a large mailbox's tens of thousands of blocks
// took about as long to free as the whole report to write). Held from a static, they
// stay reachable to the end, and leak checkers see no leak.
void KeepMessagesToTheEnd(TPopMain& main) {
  static auto* const kept = new std::vector<std::shared_ptr<TMailItems>>;
  for (int n = 1; n <= main.Accounts.Count(); ++n) kept->push_back(main.Account(n).Mail);
}

int Check(const TArgs& args) {
  bool json = false;
  int passes = 1;
  std::vector<std::string> params;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--passes" && i + 1 < args.size()) {
      char* end = nullptr;
      long v = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || v < 1 || v > 1000000) return Usage(CheckUsage);
      passes = static_cast<int>(v);
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage(CheckUsage);
    } else if (params.empty()) {
      params.push_back(args[i]);
    } else {
      return Usage(CheckUsage);
    }
  }
  if (!params.empty() && DataFolderMissing(params.front())) return 2;

  THeadlessInterface ui(std::cerr);
  TPopMain main(ui);
  ui.SetMain(&main);
  main.Run.Params = params;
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
  if (json) {
    // Megabytes for a large mailbox: written as it is made, in pieces a pipe's reader
    // takes while the rest is made, and into a pipe made roomier for them.
    WidenOutputPipe();
    WriteJsonReport(main, ui.ConnectionErrors(), [](const std::string& piece) {
      std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    std::cout << std::flush;
  } else {
    std::cout << TextReport(main) << std::flush;
  }
  KeepMessagesToTheEnd(main);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A check of a large mailbox makes tens of thousands of small blocks at once (on the
  // listing's reading thread too): the heap grows in steps of 16 MiB, not of one
  // block's worth plus 128 KiB, each step a system call and a fresh mapping.
  ::mallopt(M_TOP_PAD, 16 << 20);
  TArgs args(argv + 1, argv + argc);
  // The program without a window never shows the keyring's unlock prompt: a locked
  // keyring is the account's error.
  SetSecretStore(MakeSecretServiceStore(false));
  if (args.empty()) {
    PrintHelp(std::cerr);
    return 2;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (IsHelp(command)) {
    PrintHelp(std::cout);
    return 0;
  }
  if (command == "--version" || command == "-V") {
    std::cout << "tarnwell-cli (" << ProductTitle << ")\n" << ProductLicenceNotice;
    return 0;
  }
  for (const TCliCommand& c : Commands) {
    if (command != c.Name) continue;
    for (const std::string& arg : args) {
      if (IsHelp(arg)) {
        std::cout << "Usage:\n" << c.Usage;
        return 0;
      }
    }
    return c.Run(args);
  }
  std::cerr << "tarnwell-cli: unknown command '" << command << "'\n\n";
  PrintHelp(std::cerr);
  return 2;
}
