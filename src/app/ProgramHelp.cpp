/*
 * Builds the desktop program's usage text and answers the informational switches.
 * AnswerInfoSwitches scans every parameter before anything else runs and returns an exit code only
 * when --help, -h or --version is present. ProgramUsage supplies the help text, with the action
 * names listed inside it.
 */
#include "app/ProgramHelp.h"

#include <ostream>

#include "app/Actions.h"
#include "base/Product.h"

std::string ProgramUsage() {
  std::string names;
  // Code 0 is skipped, and codes whose ActionName is empty are left out; the rest are joined with
  // single spaces, so the list has no leading blank.
  for (int code = 1; code < ActionCodeCount; ++code) {
    const std::string name = ActionName(code);
    if (!name.empty()) names += (names.empty() ? "" : " ") + name;
  }
  return std::string(
             "Usage: tarnwell [DATAFOLDER] [/ACTION:NAME ...] [/QUIT] [/MULTIPLE]\n"
             "       tarnwell --help | --version\n\n") +
         ProductTitle +
         " watches POP3 mailboxes from the system tray and fights spam on the server.\n\n"
         "Switches are written /NAME or -NAME, in any case.\n"
         "  DATAFOLDER     folder of the settings, rules and lists (default: $XDG_CONFIG_HOME/tarnwell,\n"
         "                 or the program's folder when it runs where it was built or unpacked)\n"
         "  /ACTION:NAME   performs an action in the running instance, or at the end of start-up\n"
         "                 when none runs; several are performed in order. Names:\n"
         "                 " +
         names +
         "\n"
         "  /QUIT          asks the running instance to save and quit\n"
         "  /MULTIPLE      starts a new instance even when one is running\n"
         "  --help         prints this text\n"
         "  --version      prints the version and the licence\n\n"
         "tarnwell-cli checks the same accounts without a window; see tarnwell(1) and "
         "tarnwell-cli(1).\n";
}

std::optional<int> AnswerInfoSwitches(const std::vector<std::string>& params, std::ostream& out) {
  // The first informational switch found wins wherever it stands, so "x --version --help" prints
  // the version and not the usage.
  for (const std::string& p : params) {
    if (p == "--help" || p == "-h") {
      out << ProgramUsage();
      return 0;
    }
    if (p == "--version") {
      out << "tarnwell (" << ProductTitle << ")\n" << ProductLicenceNotice;
      return 0;
    }
  }
  return std::nullopt;
}
