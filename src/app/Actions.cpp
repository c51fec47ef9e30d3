/*
 * Maps action codes to their command-line names and list texts through one table indexed by code,
 * turns names back into codes, and carries out a code against the main state.
 * ExecuteCommandLineActions passes each ACTION switch value through ActionCodeFromName into
 * ExecuteAction, so an unrecognised name becomes code 0 and does nothing. Codes 15 to 18 have
 * names but no list text, and code 14 has a text but no name, so no name leads to it.
 */
#include "app/Actions.h"

#include <cctype>

#include "base/CommandLine.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"
#include "commands/MailClient.h"
#include "commands/SpamCommands.h"
#include "commands/ViewedCommands.h"
#include "state/PopMain.h"

namespace {
struct TActionInfo {
  const char* Name;
  const char* Text;
};

// Indexed by code. The "&&" in texts is the menu form of a single "&".
const TActionInfo ActionTable[ActionCodeCount] = {
    {"", "Nothing"},
    {"SHOW", "Review Spam && Junk E-Mail"},
    {"MENU", "Pop-Up Menu"},
    {"CHECK", "Check for Mail"},
    {"RUNCLIENT", "Shortcut to E-Mail Client"},
    {"CHECKSHOW", "Check and Show"},
    {"INFO", "Show Info"},
    {"CHECKINFO", "Check and Info"},
    {"WINDOW", "Toggle Message Window"},
    {"AUTOCHECK", "Toggle AutoCheck"},
    {"NEW", "New Message"},
    {"SOUND", "Toggle Sound"},
    {"DELSPAM", "Delete Spam"},
    {"MARKVIEWED", "Mark as Viewed"},
    {"", "Check First Account"},
    {"AUTOCHECKON", ""},
    {"AUTOCHECKOFF", ""},
    {"SOUNDON", ""},
    {"SOUNDOFF", ""},
};
}  // namespace

// The name lookup covers all 19 codes, and a negative or too large code gives an empty string
// instead of reading past the table.
std::string ActionName(int code) { return code >= 0 && code < ActionCodeCount ? ActionTable[code].Name : ""; }

// This is bounded by ActionListCount, not ActionCodeCount, so only codes 0 to 14 ever return a
// text.
std::string ActionText(int code) { return code >= 0 && code < ActionListCount ? ActionTable[code].Text : ""; }

int ActionCodeFromName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Empty input stops here, and code 14's empty name can never match because upper is non-empty by
  // the time the loop runs.
  if (upper.empty()) return acNothing;
  // CHECKALL is an extra name for code 3 that has no entry of its own in the table.
  if (upper == "CHECKALL") return acCheck;
  // The loop starts at 1 so that entry 0, whose name is empty, is skipped.
  for (int code = 1; code < ActionCodeCount; ++code)
    if (upper == ActionTable[code].Name) return code;
  return acNothing;
}

void ExecuteAction(TPopMain& main, int code) {
  TUserInterface& ui = main.UI;
  switch (code) {
    case acShow: ui.ShowMessagesPage(); break;
    case acMenu: ui.PopupTrayMenu(); break;
    case acCheck: CheckAllAccounts(main); break;
    case acRunClient: actStartProgramExecute(main); break;
    // The list is shown only when the check leaves something counted in the tray; a TrayCount of 0
    // leaves the window as it is.
    case acCheckShow:
      CheckAllAccounts(main);
      if (main.TrayCounts().TrayCount > 0) ui.ShowMessagesPage();
      break;
    case acInfo: ShowMailInfo(main, false); break;
    case acCheckInfo:
      CheckAllAccounts(main);
      if (main.TrayCounts().TrayCount > 0) ShowMailInfo(main, false);
      break;
    case acWindow:
      if (!ui.MainWindowVisible())
        ui.ShowMessagesPage();
      else
        ui.HideMainWindow();
      break;
    case acAutoCheck: AutoCheckCommand(main); break;
    case acNew: actNewMailExecute(main); break;
    // This toggles through SetSuspendSound, while codes 17 and 18 write SoundSuspended directly.
    case acSound: main.SetSuspendSound(!main.Run.SoundSuspended); break;
    case acDelSpam:
      // A failed deletion ends the pass over the accounts.
      for (int n = 1; n <= main.Accounts.Count(); ++n)
        if (!DeleteSpam(main, n, false)) break;
      break;
    case acMarkViewed: actMarkViewedExecute(main); break;
    // Tab index 0 is account 1's tab, so its list is refreshed only while that tab is selected.
    case acCheckFirst:
      if (main.Accounts.Count() < 1) break;  // nothing to check without an account
      ui.UpdateAccountTab(1, true);
      CheckAccount(main, 1, true);
      ui.UpdateAccountTab(1, false);
      if (ui.SelectedAccountTab() == 0) ui.ShowAccountMessages(1);
      break;
    case acAutoCheckOn: main.SetAutoCheck(true); break;
    case acAutoCheckOff: main.SetAutoCheck(false); break;
    case acSoundOn: main.Run.SoundSuspended = false; break;
    case acSoundOff: main.Run.SoundSuspended = true; break;
    default: break;  // 0 and unknown codes: nothing
  }
}

// Each search resumes from the last found index, so every ACTION switch runs once, in command-line
// order; the loop stops when FindSwitch returns 0 or less.
void ExecuteCommandLineActions(TPopMain& main) {
  for (int i = FindSwitch(main.Run.Params, "ACTION", 0); i > 0; i = FindSwitch(main.Run.Params, "ACTION", i))
    ExecuteAction(main, ActionCodeFromName(SwitchValue(main.Run.Params, i)));
}
