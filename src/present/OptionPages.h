#pragma once
// The options pages as data: the entries of the option tree and, for every page built
// from the table, its controls in display order with the option each edits. The Qt
// pages are built from this table and the round-trip test reads it, so an option added
// here gets its control and its test together.
#include <cstdint>
#include <string>
#include <vector>

#include "model/Settings.h"

// Entries of the option tree, numbered over the whole tree from 0.
enum TOptionEntry : int {
  oeInterval = 0,
  oeDefaults = 1,
  oeGeneral = 2,
  oeAdvanced = 3,
  oeInterface = 4,
  oeRules = 5,
  oeAutorespond = 6,
  oeMisc = 7,
  oeMouse = 8,
  oeHotKeys = 9,
  oePlugins = 10,
  OptionEntryCount = 11
};

struct TOptionTreeEntry {
  const char* Text;  // the entry's caption (untranslated)
  int Parent;        // entry it is shown under; -1 at the top
  const char* Page;  // class name of the page it shows ("" for the panels)
  const char* Help;  // anchor of its section on the options help page
};
// Entry n of the tree (0 .. OptionEntryCount-1).
const TOptionTreeEntry& OptionTreeEntry(int n);
// The hint of the tree.
extern const char* const OptionTreeHint;

enum class TOptionKind {
  Check,          // check box: a boolean option
  Number,         // edit field: an integer option (a non-number reads as NonNumber)
  Spin,           // number with a spinner from Min to Max
  CheckedNumber,  // check box with a field: ticked while the option is above 0
  Text,           // edit field: a text option
  Password,       // masked edit field: a text option
  Program,        // the mail program: the desktop's mail programs or any executable
  SoundFile,      // a wave file with a browse and a test button
  Choice,         // drop-down of Choices: the option is the entry's position
  Time,           // time of day shown "HH:mm"
  Action,         // drop-down of the action texts 0 to 14: an action code
  HotKey,         // key-combination editor: the 16-bit stored form
  Language,       // the language list: "Active" of [Languages]
};

// One control of a page and the option it edits.
struct TOptionControl {
  int Entry = 0;     // the tree entry whose page holds it
  std::string Name;  // the control's name ("chkStartUp")
  TOptionKind Kind = TOptionKind::Check;
  std::string Caption;                     // check box caption, or the label before a field
  std::string Unit;                        // label after the field ("seconds"), or empty
  std::string Hint;                        // tool tip; "\r\n" is a line break
  std::string Section, Key;                // where the option is stored
  bool TSettings::*Bool = nullptr;         // Check
  int32_t TSettings::*Int = nullptr;       // Number, Spin, CheckedNumber, Choice, Time, Action, HotKey
  std::string TSettings::*Text = nullptr;  // Text, Password, Program, SoundFile
  int32_t NonNumber = 0;                   // value of a field without a number
  int32_t Min = 0, Max = 0;                // Spin
  std::string Fill;                        // CheckedNumber: text filled when ticked
  std::string EnabledBy;                   // name of the check box that enables the control
  std::string FillOnEnable;                // put into the field when enabled while empty
  bool ClearWhenDisabled = false;          // the field is emptied when disabled
  bool Visible = true;                     // false: kept but never shown
  std::vector<std::string> Choices;        // Choice: the entries (untranslated)
};

// Every control of the pages built from the table, page by page in display order.
const std::vector<TOptionControl>& OptionControls();
// The controls of one entry's page, in display order (empty for the special pages).
std::vector<const TOptionControl*> OptionControlsOf(int entry);
// The control of that name, or nullptr.
const TOptionControl* FindOptionControl(const std::string& name);

// A field's text read as a decimal number; nonNumber when it is not one.
int32_t ReadNumberText(const std::string& text, int32_t nonNumber);
// The value a control holds in settings, as an integer (booleans 0/1; -1 for texts).
int32_t OptionValue(const TSettings& settings, const TOptionControl& control);

// The language pick list: "English" first, then the other names through translate, sorted.
std::vector<std::string> LanguageChoices(const TSettings& settings,
                                         std::string (*translate)(const std::string&));
// Index into Languages of the entry shown as choice (compared through translate); -1 if none.
int LanguageIndexOfChoice(const TSettings& settings, const std::string& choice,
                          std::string (*translate)(const std::string&));
