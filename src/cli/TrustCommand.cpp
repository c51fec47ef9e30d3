/*
 * Parses the arguments, loads the data folder's settings, finds the account, and then either
 * clears its trusted certificate or runs Test Account against its server. An untrusted certificate
 * is shown with its fingerprint. That fingerprint is stored only when the --fingerprint given
 * matches the one the server presents now, and SaveAccount then writes the account. Wrong
 * arguments return 2; any other outcome that stores nothing returns 1.
 */
#include "cli/TrustCommand.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "base/TextUtils.h"
#include "check/AccountTest.h"
#include "cli/HeadlessInterface.h"
#include "cli/TerminalText.h"
#include "mail/SocketStream.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"

const char* const TrustUsage =
    "  tarnwell-cli trust-certificate ACCOUNT [--fingerprint SHA256] [DATAFOLDER]\n"
    "  tarnwell-cli trust-certificate ACCOUNT --forget [DATAFOLDER]\n"
    "Connects to the server of ACCOUNT (its number or name) as Test Account does and shows\n"
    "the certificate it presents. When the system does not trust it, --fingerprint with the\n"
    "certificate's SHA-256 fingerprint trusts that one certificate for the account (another\n"
    "certificate is refused until it is trusted in turn); --forget drops the trusted one.\n"
    "Exit 1 when nothing was stored, 2 for wrong arguments.\n";

namespace {

int TrustUsageError(std::ostream& err) {
  err << "Usage:\n" << TrustUsage;
  return 2;
}

// The certificate's lines end in CR LF for the window; a terminal takes LF.
std::string ReplaceCrLf(std::string text) {
  // Only the CR of each pair is erased, and the search resumes at the LF now at that position, so
  // "a\r\n\r\nb" becomes "a\n\nb".
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

// The account named by its number or its name; 0 when there is none.
int FindAccount(TPopMain& main, const std::string& name) {
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  // A number counts only when the whole text is digits within 1..Count; otherwise, as with "0" or
  // "12x", the text is tried as a name.
  if (!name.empty() && end && *end == 0 && number >= 1 && number <= main.Accounts.Count())
    return static_cast<int>(number);
  for (int n = 1; n <= main.Accounts.Count(); ++n)
    if (SameText(main.Account(n).Name, name)) return n;
  return 0;
}

}  // namespace

int TrustCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string accountName, fingerprintArg, folder;
  bool forget = false, haveFingerprint = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A --fingerprint with no value after it falls to the branch below and is refused as an
    // unknown option.
    if (a == "--fingerprint" && i + 1 < args.size()) {
      fingerprintArg = args[++i];
      haveFingerprint = true;
    } else if (a == "--forget") {
      forget = true;
    } else if (!a.empty() && a[0] == '-') {
      return TrustUsageError(err);
    } else if (accountName.empty()) {
      accountName = a;
    } else if (folder.empty()) {
      folder = a;
    } else {
      return TrustUsageError(err);
    }
  }
  // --forget and --fingerprint together are refused.
  if (accountName.empty() || (forget && haveFingerprint)) return TrustUsageError(err);
  const std::string wanted = NormalizeFingerprint(fingerprintArg);
  if (haveFingerprint && wanted.empty()) {
    err << "tarnwell-cli: a SHA-256 fingerprint is 32 bytes in hex, as AB:CD:...\n";
    return 2;
  }

  THeadlessInterface ui(err);
  TPopMain main(ui);
  ui.SetMain(&main);
  // SetupFolders derives Paths.DataFolder from Run.Params, so the folder argument must be in place
  // before it runs.
  if (!folder.empty()) main.Run.Params = {folder};
  main.SetupFolders();
  std::error_code ec;
  if (!std::filesystem::is_directory(main.Paths.DataFolder, ec)) {
    err << "tarnwell-cli: the data folder " << main.Paths.DataFolder << " does not exist\n";
    return 2;
  }
  LoadOptions(main);
  LoadStoredAccounts(main);
  const int n = FindAccount(main, accountName);
  if (n == 0) {
    err << "tarnwell-cli: no account " << Printable(accountName) << "\n";
    return 1;
  }
  TAccountItem& account = main.Account(n);
  const std::string name = Printable(account.Name);

  if (forget) {
    // --forget makes no connection: it only clears the stored fingerprint and writes the account.
    account.TrustedCertificate.clear();
    if (!SaveAccount(main, n)) {
      err << "tarnwell-cli: the settings file could not be written\n";
      return 1;
    }
    out << name << ": no certificate is trusted beside the system's now\n";
    return 0;
  }

  const TAccountTestResult result = TestAccount(main, account);
  const TCertificateInfo& certificate = result.UntrustedCertificate;
  if (certificate.Fingerprint.empty()) {
    // Trusted already (by the system or the account), or the test failed for another reason.
    out << Printable(ReplaceCrLf(result.Report), true);
    if (!result.LoggedIn) {
      err << "tarnwell-cli: " << name << ": no untrusted certificate to trust; nothing was stored\n";
      return 1;
    }
    out << name << ": the server's certificate is trusted; nothing to do\n";
    return 0;
  }
  out << name
      << ": the server's certificate is not trusted by this system: " << Printable(certificate.Problem)
      << "\n"
      << Printable(ReplaceCrLf(certificate.Describe()), true);
  // Without --fingerprint the certificate is only shown, together with the exact command to rerun
  // (the account's number, and the folder when one was given). The exit code is 1 because nothing
  // was stored.
  if (!haveFingerprint) {
    out << "To trust this certificate for the account, compare its fingerprint with the one your "
           "provider publishes and run:\n  tarnwell-cli trust-certificate "
        << n << " --fingerprint " << certificate.Fingerprint << (folder.empty() ? "" : " " + folder) << "\n";
    return 1;
  }
  // Comparing against the certificate presented now means a certificate that changed between the
  // two runs is refused rather than stored.
  if (wanted != certificate.Fingerprint) {
    err << "tarnwell-cli: the server presents another certificate than the fingerprint given; "
           "nothing was stored\n";
    return 1;
  }
  account.TrustedCertificate = certificate.Fingerprint;
  if (!SaveAccount(main, n)) {
    err << "tarnwell-cli: the settings file could not be written\n";
    return 1;
  }
  out << name << ": this certificate is trusted for the account from now on\n";
  return 0;
}
