/*
 * Implements two command-line commands over a data folder, each with a headless TPopMain that
 * loads the stored options and accounts. import-accounts reads its options and one optional
 * folder, reads the other programs' sources, adds the accounts and prints one line per account and
 * a summary. accounts prints the list either as JSON or as an aligned text table. Both return 2 on
 * a usage error and 1 when the folder, a source or the settings file fails.
 */
#include "cli/AccountsCommand.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/TextUtils.h"
#include "cli/HeadlessInterface.h"
#include "cli/TerminalText.h"
#include "commands/AccountImport.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"

const char* const ImportAccountsUsage =
    "  tarnwell-cli import-accounts [--from thunderbird|evolution|all|goa] [--profile DIR]\n"
    "                               [--default-only] [DATAFOLDER]\n"
    "Adds the POP3 accounts of Thunderbird's default profile and of Evolution (--from: all,\n"
    "both of them, unless told) to the settings, disabled until their passwords are entered.\n"
    "--from goa adds the mail accounts of GNOME Online Accounts instead, as IMAP accounts\n"
    "that ask it for their token or password at each login (nothing secret is stored).\n"
    "Prints one line per account imported or skipped. Exit 1 when a source cannot be read\n"
    "or an account could not be saved.\n";
const char* const AccountsUsage =
    "  tarnwell-cli accounts [--json] [DATAFOLDER]\n"
    "Lists the accounts: number, name, server:port, login, protocol, security, enabled.\n";

namespace {

// Usage errors return 2, apart from the 1 used for failures once the arguments are accepted.
int Usage(std::ostream& err, const char* usage) {
  err << "Usage:\n" << usage;
  return 2;
}

// Loads the options and the accounts of the data folder in params (created when
// missing, as the program does); false with the reason on err when there is no folder.
bool LoadAccounts(TPopMain& main, const std::vector<std::string>& params, std::ostream& err) {
  // Params must be set before SetupFolders, which settles the Paths.DataFolder checked below.
  main.Run.Params = params;
  main.SetupFolders();
  std::error_code ec;
  // The error_code form makes an unreadable path count as no folder instead of throwing.
  if (!std::filesystem::is_directory(main.Paths.DataFolder, ec)) {
    err << "tarnwell-cli: the data folder " << main.Paths.DataFolder << " is not a folder\n";
    return false;
  }
  LoadOptions(main);
  LoadStoredAccounts(main);
  return true;
}

std::string EnabledText(bool enabled) { return enabled ? "enabled" : "disabled"; }

std::string ServerText(const TAccountItem& a) {
  // A negative port means none is stored: the server alone, or "-" when it is empty too.
  if (a.Port < 0) return a.Server.empty() ? "-" : a.Server;
  return ServerFieldText(a.Server, a.Port);
}

}  // namespace

int ImportAccountsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TImportRequest request;
  std::string profile;
  std::vector<std::string> params;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A trailing "--from" has no value, so it falls through to the dash branch and gives the usage
    // text.
    if (a == "--from" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (v == "thunderbird")
        request.From = TImportFrom::Thunderbird;
      else if (v == "evolution")
        request.From = TImportFrom::Evolution;
      else if (v == "all")
        request.From = TImportFrom::Both;
      else if (v == "goa")
        request.From = TImportFrom::Goa;
      else
        return Usage(err, ImportAccountsUsage);
    } else if (a == "--profile" && i + 1 < args.size()) {
      profile = args[++i];
    } else if (a == "--default-only") {
      request.DefaultOnly = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(err, ImportAccountsUsage);
    } else if (params.empty()) {
      params.push_back(a);
    } else {
      return Usage(err, ImportAccountsUsage);
    }
  }
  if (!profile.empty()) {
    // One folder names one program's data.
    if (request.From == TImportFrom::Both || request.From == TImportFrom::Goa) {
      err << "tarnwell-cli: --profile needs --from thunderbird or --from evolution\n";
      return 2;
    }
    (request.From == TImportFrom::Thunderbird ? request.ThunderbirdFolder : request.EvolutionFolder) =
        profile;
  }

  THeadlessInterface ui(err);
  TPopMain main(ui);
  // main is built with ui, and ui is then pointed back at main, before anything is loaded.
  ui.SetMain(&main);
  if (!LoadAccounts(main, params, err)) return 1;

  std::vector<TImportCandidate> candidates;
  std::vector<std::string> notes;
  std::string error;
  // When a source cannot be read, the command stops before any account is added.
  if (!ReadImportSources(request, candidates, notes, error)) {
    err << "tarnwell-cli: " << Printable(error) << "; nothing was imported\n";
    return 1;
  }
  // Notes go to err, so out holds only the import lines and the totals.
  for (const std::string& note : notes) err << "tarnwell-cli: " << Printable(note) << "\n";
  TImportResult result;
  ImportAccounts(main, candidates, request.DefaultOnly, result);
  // Names, servers and logins come from the other programs' files.
  for (const TImportLine& line : result.Lines) out << Printable(DescribeImportLine(line)) << "\n";
  out << result.Imported << " imported, " << result.Skipped << " skipped\n";
  bool needPasswords = false;
  // Only imported accounts with no GoaAccount need a password; GOA accounts get their secret at
  // each login, so a GOA-only import prints no hint.
  for (const TImportLine& line : result.Lines)
    needPasswords = needPasswords || (line.Imported && line.Account.GoaAccount.empty());
  if (needPasswords)
    out << "The imported accounts are disabled: enter each one's password and enable it on the "
           "Account Settings page.\n";
  if (result.Unsaved > 0) {
    // Out is flushed first, so on a shared terminal the totals appear before the error line.
    out.flush();
    err << "tarnwell-cli: " << result.Unsaved << (result.Unsaved == 1 ? " account was" : " accounts were")
        << " not imported because the settings file could not be written\n";
    // Exit 1 even though other accounts may have been imported and reported above.
    return 1;
  }
  return 0;
}

int AccountsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool json = false;
  std::vector<std::string> params;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (!a.empty() && a[0] == '-')
      return Usage(err, AccountsUsage);
    else if (params.empty())
      params.push_back(a);
    else
      return Usage(err, AccountsUsage);
  }
  THeadlessInterface ui(err);
  TPopMain main(ui);
  ui.SetMain(&main);
  if (!LoadAccounts(main, params, err)) return 1;

  if (json) {
    // An array, so an account list with no entries prints as [].
    nlohmann::json list = nlohmann::json::array();
    // Accounts are numbered from 1, the same numbers the text table shows.
    for (int n = 1; n <= main.Accounts.Count(); ++n) {
      const TAccountItem& a = main.Account(n);
      // Never the password.
      list.push_back({{"number", n},
                      {"name", a.Name},
                      {"server", a.Server},
                      {"port", a.Port},
                      {"login", a.Login},
                      {"protocol", a.Protocol},
                      {"security", a.TLS},
                      {"smtpServer", a.SMTPServer},
                      {"smtpPort", a.SMTPPort},
                      {"smtpSecurity", a.SMTPSecurity},
                      {"enabled", a.Enabled}});
      // An IMAP account's folder and whether it is pushed.
      if (SameText(a.Protocol, "IMAP")) {
        // An empty folder is shown as INBOX.
        list.back()["folder"] = a.Folder.empty() ? std::string("INBOX") : a.Folder;
        list.back()["push"] = a.Push;
      }
    }
    // Texts from a settings file need not be UTF-8: such bytes are replaced, not fatal.
    out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
  }
  if (main.Accounts.Count() == 0) {
    out << "No accounts in " << main.Paths.IniFileName << "\n";
    return 0;
  }
  std::vector<std::vector<std::string>> rows = {
      {"#", "Name", "Server", "Login", "Protocol", "Security", "Enabled"}};
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    // The texts may have come from another program's files (import-accounts).
    rows.push_back({std::to_string(n), Printable(a.Name), Printable(ServerText(a)), Printable(a.Login),
                    Printable(a.Protocol), Printable(a.TLS), EnabledText(a.Enabled)});
  }
  // Each column's width is the longest cell in it, header included, counted in bytes of the
  // printable text.
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Every column but the last is padded to its width plus two spaces: under a widest cell of
      // 4, "Al" gets 4 spaces after it.
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    out << line << "\n";
  }
  return 0;
}
