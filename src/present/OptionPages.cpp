/*
 * Builds one table of every option-page control, each tied to a TSettings member and to the
 * section and key it is stored under, and answers lookups over that table. The Check, Number and
 * Text builders fill a TOptionControl and call Place, which looks the member up among the settings
 * keys. BuildTable then adjusts single controls, setting fields such as EnabledBy, Fill and
 * explicit keys. It throws std::logic_error if any control ends without both a section and a key.
 * OptionControls builds the table once, on first use, so the pointers handed out by
 * OptionControlsOf and FindOptionControl point into that one static vector.
 */
#include "present/OptionPages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "model/StoredKeys.h"

namespace {
// The order must match the TOptionEntry numbers, because OptionTreeEntry indexes this array by
// entry number. A Parent of oeAdvanced puts entries 4 to 7 under "Advanced Options". Rules and
// Autorespond have an empty page name and get no rows in the control table.
const TOptionTreeEntry kTree[OptionEntryCount] = {
    {"Interval", -1, "TframeInterval", "interval"},
    {"Defaults", -1, "TframeDefaults", "defaults"},
    {"General Options", -1, "TframeGeneralOptions", "general"},
    {"Advanced Options", -1, "TframeAdvancedOptions", "advanced"},
    {"User Interface", oeAdvanced, "TframeAdvancedInterface", "interface"},
    {"Rules", oeAdvanced, "", "rules"},
    {"Autorespond", oeAdvanced, "", "autorespond"},
    {"Miscellaneous", oeAdvanced, "TframeAdvancedMisc", "misc"},
    {"Mouse Buttons", -1, "TframeMouseButtons", "mouse"},
    {"Hot-Keys", -1, "TframeHotKeys", "hotkeys"},
    {"Plug-ins", -1, "TframePlugins", "plugins"},
};

// Where the option of field is stored: its key of the settings tables (model/StoredKeys.h).
template <class Field>
void Place(TOptionControl& c, Field TSettings::*field) {
  // FindSettingsKey receives c.Section by address along with the member pointer. When it finds no
  // key, c.Key keeps its previous value, which is empty for a fresh control, so the check at the
  // end of BuildTable throws unless the caller sets Section and Key itself.
  if (const TStoredKey<TSettings>* key = FindSettingsKey(field, &c.Section)) c.Key = key->Name;
}

// Builders that keep the table below one line per control.
TOptionControl Check(int entry, const char* name, const char* caption, bool TSettings::*field,
                     const char* hint) {
  // Only Bool is set, which makes OptionValue read this control as 0 or 1.
  TOptionControl c;
  c.Entry = entry;
  c.Name = name;
  c.Kind = TOptionKind::Check;
  c.Caption = caption;
  c.Bool = field;
  Place(c, field);
  c.Hint = hint;
  return c;
}

// Serves every integer kind, including Spin, Choice, Time, Action and HotKey. The kind passed in
// decides how the page shows the Int member.
TOptionControl Number(int entry, TOptionKind kind, const char* name, const char* caption, const char* unit,
                      int32_t TSettings::*field, const char* hint) {
  TOptionControl c;
  c.Entry = entry;
  c.Name = name;
  c.Kind = kind;
  c.Caption = caption;
  c.Unit = unit;
  c.Int = field;
  Place(c, field);
  c.Hint = hint;
  return c;
}

// Only the Text member is set, so OptionValue returns -1 for these controls.
TOptionControl Text(int entry, TOptionKind kind, const char* name, const char* caption,
                    std::string TSettings::*field, const char* hint) {
  TOptionControl c;
  c.Entry = entry;
  c.Name = name;
  c.Kind = kind;
  c.Caption = caption;
  c.Text = field;
  Place(c, field);
  c.Hint = hint;
  return c;
}

// Takes the control by value and returns the changed copy, so a builder call can be wrapped inline
// inside push_back.
TOptionControl EnabledBy(TOptionControl c, const char* box) {
  c.EnabledBy = box;
  return c;
}

// Mouse and hot-key action drop-downs carry no unit, and their hint defaults to empty.
TOptionControl Action(int entry, const char* name, const char* caption, int32_t TSettings::*field,
                      const char* hint = "") {
  return Number(entry, TOptionKind::Action, name, caption, "", field, hint);
}

// Shared by all four hot-key fields built in the loop below.
const char kHotKeyHint[] = "System-wide hot-key to execute selected action.";

// Push order is display order within each page. OptionControlsOf keeps it, because it scans this
// vector front to back.
std::vector<TOptionControl> BuildTable() {
  using K = TOptionKind;
  std::vector<TOptionControl> t;
  // ---- Interval ----
  t.push_back(Check(
      oeInterval, "chkTimerAccount", "Timer &Interval per Account", &TSettings::TimerAccount,
      "Specify a different timer interval for each account.\r\nSet the intervals on the Accounts tab."));
  {
    TOptionControl c =
        Number(oeInterval, K::Spin, "edTime", "C&heck for new mail every ", "minutes.", &TSettings::Interval,
               "Delay in minutes to wait between mail check intervals.\r\nSet it to 0 to never automatically "
               "check.");
    // Min and Max are used only by the Spin kind, and they bound the spinner to 0..999 minutes.
    c.Min = 0;
    c.Max = 999;
    t.push_back(c);
  }
  // ---- Defaults ----
  t.push_back(Text(oeDefaults, K::Program, "edProgram", "&E-Mail Program:", &TSettings::Program,
                   "Default e-mail program to open."));
  t.push_back(Text(oeDefaults, K::SoundFile, "edDefSound", "Def&ault sound:", &TSettings::Sound,
                   "Default sound to play when new mail arrives."));
  {
    // [Languages] is written with the list of language files (SettingsStore).
    TOptionControl c =
        Number(oeDefaults, K::Language, "cmbLanguage", "Language:", "", &TSettings::ActiveLanguage, "");
    // Setting these after Number replaces whatever Place stored. The language option lives under
    // [Languages] as "Active", not in the options section.
    c.Section = "Languages";
    c.Key = "Active";
    t.push_back(c);
  }
  // ---- General Options ----
  t.push_back(Check(oeGeneral, "chkStartUp", "Check for New Mail on Start&up", &TSettings::CheckStartup,
                    "Immediately check for mail when Tarnwell starts."));
  {
    TOptionControl c =
        Number(oeGeneral, K::Number, "edFirstWait", "First Wait", "seconds", &TSettings::FirstWait,
               "When starting Tarnwell, first wait a few seconds\r\nbefore checking for mail.");
    // While chkStartUp is off, the field is emptied. Ticking chkStartUp again while the field is
    // empty puts "0" in it. An empty field reads through ReadNumberText as NonNumber, which is
    // left at 0 here.
    c.EnabledBy = "chkStartUp";
    c.FillOnEnable = "0";
    c.ClearWhenDisabled = true;
    t.push_back(c);
  }
  t.push_back(Check(oeGeneral, "chkMinimized", "Start &Minimized", &TSettings::Minimized,
                    "Tarnwell will startup in minimized state.\r\nThus the window will be hidden and only "
                    "the trayicon\r\nwill be visible."));
  t.push_back(Check(oeGeneral, "chkAnimated", "&Animated Tray Icon", &TSettings::AnimatedTray,
                    "Animate the Tray Icon when you receive new mail.\r\nThis will produce a flashing "
                    "indicator instead of the normal static one."));
  t.push_back(Check(oeGeneral, "chkRotateIcon", "&Rotate Icon for each Account", &TSettings::RotateIcon,
                    "Rotate Icon to show messages in each account"));
  t.push_back(Check(oeGeneral, "chkResetTray", "Reset Mail Count in Tra&y when Viewing",
                    &TSettings::ResetTray,
                    "Reset the Tray Icon message count when you view the Tarnwell\r\nwindow.  When new mail "
                    "arrives only the new count since last \r\nview will be shown."));
  t.push_back(Check(oeGeneral, "chkBalloon", "Info &Balloon on Notification", &TSettings::Balloon,
                    "Show Info Balloon or Advanced Info when new mail arrives."));
  t.push_back(Check(oeGeneral, "chkShowForm", "Show Window on &Notification", &TSettings::ShowForm,
                    "Show the Tarnwell window when new mail arrives."));
  // Not a key of the settings file: saving writes or removes the desktop's autostart entry.
  {
    TOptionControl c = Check(oeGeneral, "chkAutostart", "Start Tarnwell when I &log in",
                             &TSettings::Autostart, "Start Tarnwell each time you log in to your desktop.");
    // Explicit Section and Key let this control pass the end-of-table check whatever Place found
    // for Autostart.
    c.Section = "Options";
    c.Key = "Autostart";
    t.push_back(c);
  }
  {
    TOptionControl c = Check(oeGeneral, "chkUpdate",
                             "&Automatically update my block list and share my block list with others",
                             &TSettings::AutoUpdate, "");
    // The control stays in the table, so its option is still read and stored, but the page never
    // shows it.
    c.Visible = false;
    t.push_back(c);
  }
  {
    TOptionControl c =
        Number(oeGeneral, K::Choice, "cmbPasswordStorage", "&Keep account passwords in", "",
               &TSettings::PasswordStorage,
               "keyring: the desktop's keyring (GNOME Keyring, KWallet, KeePassXC) keeps them;\r\n"
               "settings file: the settings file keeps them, scrambled.\r\nA password moves "
               "when its account is next saved.");
    // The stored value is the position in this list: 0 means keyring, 1 means settings file.
    c.Choices = {"keyring", "settings file"};
    t.push_back(c);
  }
  // ---- Advanced Options ----
  {
    TOptionControl c =
        Number(oeAdvanced, K::Number, "edTimeOut", "Connection TimeOut:", "seconds", &TSettings::TimeOut,
               "Number of seconds to wait during connection\r\nbefore giving an error.");
    // A TimeOut field holding no number, such as "" or "abc", reads back as 120 through
    // ReadNumberText.
    c.NonNumber = 120;
    t.push_back(c);
  }
  t.push_back(Check(oeAdvanced, "chkQuickCheck", "Enable &Quick Checking", &TSettings::QuickCheck,
                    "Use the POP3 UIDL command to quickly check if the mail on the server has changed."));
  t.push_back(Check(oeAdvanced, "chkNoError", "Ignore Connection &Errors", &TSettings::NoError,
                    "When a connect error occurs, Tarnwell will display an error message.\r\nIf this option "
                    "is enabled, the error message will only be displayed in the status bar and Tray Hint."));
  t.push_back(Check(oeAdvanced, "chkIgnoreRetrieveErrors", "Ignore Retrie&ve Errors",
                    &TSettings::IgnoreRetrieveErrors,
                    "Ignore errors that occurs while retrieving the header info."));
  t.push_back(
      Check(oeAdvanced, "chkCheckWhileMinimized", "&AutoCheck only while Minimized",
            &TSettings::CheckWhileMinimized,
            "Do not run the AutoCheck timer event while viewing the Tarnwell Window.\r\nThis is useful to "
            "prevent an AutoCheck from happening\r\nwhile you are manually checking for mail."));
  t.push_back(Check(
      oeAdvanced, "chkOnline", "&Check if On-Line", &TSettings::CheckOnline,
      "First check if you are on-line before checking for e-mail.\r\nUsed by dial-up users who don't want "
      "the dial-up dialog \r\nto pop-up when you are not connected.\r\nMakes checking a little bit slower."));
  {
    TOptionControl c =
        Number(oeAdvanced, K::CheckedNumber, "chkRetrieveTop", "&Preview Top Lines", "", &TSettings::TopLines,
               "When previewing a message, only load the\r\nspecified number of lines.");
    // CheckedNumber is ticked while the option is above 0. Ticking it puts "50" in the field.
    c.Fill = "50";
    t.push_back(c);
  }
  t.push_back(Check(oeAdvanced, "chkGetBody", "Retrieve &Body while Checking", &TSettings::GetBody,
                    "While checking for new mail, also retrieve the message body.\r\nThis will slow down "
                    "checking, but if gives you the option to check\r\nthe body contents in the rules."));
  {
    TOptionControl c =
        Number(oeAdvanced, K::CheckedNumber, "chkGetBodySize", "Only download if size less than", "KB",
               &TSettings::GetBodySize,
               "Retrieve complete message while checking,\r\nif message smaller than specified size.");
    // Both body-download limits below depend on chkGetBody. This one fills in 20 KB when ticked,
    // and the line limit fills in 50.
    c.Fill = "20";
    c.EnabledBy = "chkGetBody";
    t.push_back(c);
  }
  {
    TOptionControl c = Number(oeAdvanced, K::CheckedNumber, "chkGetBodyLines", "Limit download to the first",
                              "lines", &TSettings::GetBodyLines, "Maximum number of lines to download.");
    c.Fill = "50";
    c.EnabledBy = "chkGetBody";
    t.push_back(c);
  }
  // ---- User Interface ----
  {
    TOptionControl c =
        Number(oeInterface, K::Choice, "cmbCheckingIcon", "TrayIcon while Checking", "",
               &TSettings::CheckingIcon, "What to show on the TrayIcon\r\nwhile checking for new mail.");
    // Stored as the position in this list, 0 ("None") to 3 ("Animated Star").
    c.Choices = {"None", "Lightning Bolt", "Star", "Animated Star"};
    t.push_back(c);
  }
  t.push_back(Check(oeInterface, "chkShowViewed", "&Indicate Viewed and Unviewed Messages",
                    &TSettings::ShowViewed, ""));
  t.push_back(Check(oeInterface, "chkDeleteConfirm", "Deletion C&onfirmation", &TSettings::DeleteConfirm,
                    "Ask for confirmation before deleting any e-mails.\r\nThis only works for the Delete "
                    "button.  Deleting messages\r\nusing rules will not ask for confirmation."));
  t.push_back(Check(oeInterface, "chkPasswordProtect", "&Password Protect", &TSettings::PasswordProtect,
                    "Requires that you enter the specified password to open Tarnwell."));
  // Has no caption of its own. It sits after chkPasswordProtect and is enabled by it.
  t.push_back(EnabledBy(Text(oeInterface, K::Password, "edPassword", "", &TSettings::Password,
                             "Requires that you enter the specified password to open Tarnwell."),
                        "chkPasswordProtect"));
  t.push_back(Check(oeInterface, "chkCloseMinimize", "X &Button Minimizes", &TSettings::CloseMinimize,
                    "The X close button in the top right-hand corner will minimize\r\nTarnwell instead of "
                    "closing it.\r\nTo close use the \"Quit\" button."));
  t.push_back(Check(oeInterface, "chkMinimizeTray", "Minimi&ze to Tray", &TSettings::MinimizeTray,
                    "Minimize Tarnwell to the System Tray instead of the Taskbar."));
  t.push_back(Check(
      oeInterface, "chkMultilineAccounts", "Multi-line Account &Tabs", &TSettings::MultilineAccounts,
      "Display the tabs for the different accounts in\r\nmultiple lines instead of one scrolling line."));
  t.push_back(Check(oeInterface, "chkOnTop", "Stay on &Top", &TSettings::OnTop,
                    "Show the Tarnwell window always on top of other windows."));
  t.push_back(Check(oeInterface, "chkAdvInfo", "Advanced Show Info", &TSettings::AdvInfo,
                    "Show Info dialog with message details and buttons."));
  t.push_back(
      EnabledBy(Number(oeInterface, K::Number, "edAdvInfoDelay", "", "seconds", &TSettings::AdvInfoDelay,
                       "Number of seconds to display the Info window\r\nbefore closing it."),
                "chkAdvInfo"));
  t.push_back(Check(oeInterface, "chkHideViewed", "Hide Viewed Messages", &TSettings::HideViewed,
                    "Once a message has been viewed, don't show it again."));
  t.push_back(Check(oeInterface, "chkDoubleClickDelay", "&Double Click delay on Click",
                    &TSettings::DoubleClickDelay,
                    "Delay on a SingleClick to wait and see if a DoubleClick is coming."));
  t.push_back(Check(oeInterface, "chkShowSplash", "Show splash screen on startup", &TSettings::ShowSplash,
                    "Check this option to show splash screen on startup"));
  // ---- Miscellaneous ----
  t.push_back(Check(oeMisc, "chkUseMAPI", "&MAPI instead of mailto:", &TSettings::UseMAPI,
                    "Use the Simple MAPI interface of you e-mail client,\r\ninstead of using a \"mailto:\" "
                    "link for replies and new messages."));
  t.push_back(
      Check(oeMisc, "chkSafeDelete", "&Safe Delete (using UIDL)", &TSettings::SafeDelete,
            "Use the POP3 UIDL command to check that message is still the same\r\nbefore deleting it."));
  t.push_back(Check(
      oeMisc, "chkLogRules", "Log &Rules", &TSettings::LogRules,
      "Write all rules actions to a log file.\r\nFilename: RULES.LOG in the same directory as Tarnwell."));
  t.push_back(
      Check(oeMisc, "chkRememberViewed", "Remember &Viewed Messages", &TSettings::RememberViewed,
            "Remember which messages on the server has already been viewed\r\neven after closing Tarnwell."));
  t.push_back(Check(oeMisc, "chkBlackListSpam", "&Black List mark as Spam", &TSettings::BlackListSpam,
                    "Black List will mark the messages as Spam\r\ninstead of deleting them."));
  t.push_back(Check(oeMisc, "chkDontCheckTimes", "Don't Check between", &TSettings::DontCheckTimes,
                    "Disable AutoChecking between the hours specified.\r\nThis is useful when you do not "
                    "want noisy notifications\r\nduring the night."));
  // The unit "and" sits between the two time fields, so the row reads "Don't Check between [start]
  // and [end]".
  t.push_back(EnabledBy(Number(oeMisc, K::Time, "dtStart", "", "and", &TSettings::DontCheckStart, ""),
                        "chkDontCheckTimes"));
  t.push_back(
      EnabledBy(Number(oeMisc, K::Time, "dtEnd", "", "", &TSettings::DontCheckEnd, ""), "chkDontCheckTimes"));
  // ---- Mouse Buttons ----
  t.push_back(Action(oeMouse, "cmbLeftClick", "Left Click:", &TSettings::Left));
  t.push_back(Action(oeMouse, "cmbRightClick", "Right Click:", &TSettings::Right));
  t.push_back(Action(oeMouse, "cmbMiddleClick", "Middle Click:", &TSettings::Middle));
  t.push_back(Action(oeMouse, "cmbDblClick", "Double Click:", &TSettings::Double));
  t.push_back(Action(oeMouse, "cmbShiftLeftClick", "Shift Left Click:", &TSettings::ShiftLeft));
  t.push_back(Action(oeMouse, "cmbShiftRightClick", "Shift Right Click:", &TSettings::ShiftRight));
  t.push_back(Action(oeMouse, "cmbShiftMiddleClick", "Shift Middle Click:", &TSettings::ShiftMiddle));
  // ---- Hot-Keys: one row each, the action list then the key field ----
  int32_t TSettings::*actions[] = {&TSettings::HotKeyAction1, &TSettings::HotKeyAction2,
                                   &TSettings::HotKeyAction3, &TSettings::HotKeyAction4};
  int32_t TSettings::*keys[] = {&TSettings::HotKey1, &TSettings::HotKey2, &TSettings::HotKey3,
                                &TSettings::HotKey4};
  // Builds four rows, each an action drop-down followed by its key field. The name is assigned
  // after the builder call because the builders take a const char*. For i = 0 this gives
  // "cmbAction1" and "hkHotKey1".
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    TOptionControl a = Action(oeHotKeys, "", "", actions[i]);
    a.Name = "cmbAction" + n;
    t.push_back(a);
    TOptionControl k = Number(oeHotKeys, K::HotKey, "", "", "", keys[i], kHotKeyHint);
    k.Name = "hkHotKey" + n;
    t.push_back(k);
  }
  // Every control edits a stored option.
  for (const TOptionControl& c : t)
    if (c.Section.empty() || c.Key.empty())
      throw std::logic_error("option control " + c.Name + " has no key");
  // Reached only when every control has both a Section and a Key. Otherwise the logic_error
  // escapes from the first OptionControls call.
  return t;
}
}  // namespace

const char* const OptionTreeHint = "Select the option screen to show.";

// The clamp keeps any n inside the array. For example, -1 gives entry 0 ("Interval") and 20 gives
// entry 10 ("Plug-ins").
const TOptionTreeEntry& OptionTreeEntry(int n) {
  return kTree[std::clamp(n, 0, static_cast<int>(OptionEntryCount) - 1)];
}

const std::vector<TOptionControl>& OptionControls() {
  // The function-local static is built on the first call and never changed afterwards. References
  // and pointers into it therefore stay valid for the rest of the program. If BuildTable throws, a
  // later call tries the construction again.
  static const std::vector<TOptionControl> table = BuildTable();
  return table;
}

// A linear scan that returns pointers into the static table. The result is empty for oeRules,
// oeAutorespond and oePlugins, since no control names them.
std::vector<const TOptionControl*> OptionControlsOf(int entry) {
  std::vector<const TOptionControl*> out;
  for (const TOptionControl& c : OptionControls())
    if (c.Entry == entry) out.push_back(&c);
  return out;
}

// Returns the first control with that name. Names are not checked for duplicates.
const TOptionControl* FindOptionControl(const std::string& name) {
  for (const TOptionControl& c : OptionControls())
    if (c.Name == name) return &c;
  return nullptr;
}

int32_t ReadNumberText(const std::string& text, int32_t nonNumber) {
  // Only spaces are trimmed here. strtoll itself skips other leading whitespace, so "\t5" reads as
  // 5, but a trailing tab leaves *end on the tab and the text counts as no number.
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return nonNumber;
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  // strtoll sets errno only on a range error, so errno must be cleared first, or a stale ERANGE
  // would reject a valid number.
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // Rejects text with no digits, text with trailing characters ("12abc"), and values outside
  // int32_t. For example, "99999999999" fits in a long long but is above INT32_MAX, so it returns
  // nonNumber. "-5" and "+7" read as -5 and 7.
  if (end == t.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return nonNumber;
  return static_cast<int32_t>(v);
}

// Bool is tested before Int. Controls built with Text set neither, so they return -1.
int32_t OptionValue(const TSettings& s, const TOptionControl& c) {
  if (c.Bool) return s.*c.Bool ? 1 : 0;
  if (c.Int) return s.*c.Int;
  return -1;
}

// Entry 0 of Languages stays first and is kept out of the sort. The rest are translated and then
// sorted by plain string comparison. With identity translate, {"English","German","French"} gives
// ["English","French","German"]. An empty list gives just the translation of "English".
std::vector<std::string> LanguageChoices(const TSettings& s, std::string (*translate)(const std::string&)) {
  std::vector<std::string> names;
  for (size_t i = 1; i < s.Languages.size(); ++i) names.push_back(translate(s.Languages[i]));
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), translate(s.Languages.empty() ? "English" : s.Languages[0]));
  return names;
}

// Returns an index into Languages, not a position in the sorted pick list. In the example above,
// "French" gives 2 while its pick-list position is 1. The first translated match wins. An empty
// Languages returns -1 even for the "English" choice.
int LanguageIndexOfChoice(const TSettings& s, const std::string& choice,
                          std::string (*translate)(const std::string&)) {
  for (size_t i = 0; i < s.Languages.size(); ++i)
    if (translate(s.Languages[i]) == choice) return static_cast<int>(i);
  return -1;
}
