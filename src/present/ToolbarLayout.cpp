/*
 * Stores the customise dialog's three command lists in an INI file and reads them back with
 * checks. ReadToolbarLayout starts from DefaultToolbarLayout and parses each section's "Items"
 * against the commands that bar can hold. It replaces the layout only when all three lists read
 * cleanly. WriteToolbarLayout joins the lists with commas and writes everything through one
 * UpdateFile call. The command tables serve as the allowed names for parsing.
 */
#include "present/ToolbarLayout.h"

#include <algorithm>

#include "base/FileLayer.h"
#include "base/IniFile.h"

namespace {
const char* const kToolBar = "MailToolBar";
const char* const kSpamMenu = "SpamDropDown";
const char* const kListMenu = "mnuMail";

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  // No comma goes before the first item, so {"a","|","b"} gives "a,|,b".
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// The names of a list, each known to the bar and at most once (separators excepted);
// false for anything else.
bool ParseItems(const std::string& text, const std::vector<std::string>& known,
                std::vector<std::string>& items) {
  items.clear();
  size_t start = 0;
  // The empty-text test turns an empty Items value into an empty list. Otherwise the loop runs
  // once per comma-separated field, and the last field ends at the end of the text.
  while (start <= text.size() && !text.empty()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, comma - start);
    // Separators may repeat; every other name must be known and may appear only once. An empty
    // field, as in "a,,b" or after a trailing comma, is not a known name and fails the whole list.
    if (name != LayoutSeparator) {
      if (std::find(known.begin(), known.end(), name) == known.end()) return false;
      if (std::find(items.begin(), items.end(), name) != items.end()) return false;
    }
    items.push_back(name);
    start = comma + 1;
  }
  return true;
}

bool ReadList(const TIniFile& ini, const char* section, const std::vector<std::string>& known,
              std::vector<std::string>& items) {
  // A missing key counts as a failure, unlike an empty value, which reads as an empty list.
  if (!ini.ValueExists(section, "Items")) return false;
  return ParseItems(ini.ReadString(section, "Items", ""), known, items);
}
}  // namespace

TToolbarLayout DefaultToolbarLayout() {
  TToolbarLayout layout;
  layout.ToolBar = {"actPreview", "actDelete", "actHideViewed", "actReply", LayoutSeparator, "actCheck"};
  layout.SpamMenu = {"actDeleteSpam", LayoutSeparator, "actMarkSpam", "actUnmarkSpam"};
  layout.ListMenu = {"actPreview", "actDelete", "actReply", "actHideViewed"};
  return layout;
}

const std::vector<std::string>& ToolBarCommands() {
  static const std::vector<std::string> names = {"actPreview", "actDelete", "actHideViewed", "actReply",
                                                 "actNewMail", "actSpam",   "actCheck"};
  return names;
}

const std::vector<std::string>& SpamMenuCommands() {
  static const std::vector<std::string> names = {"actDeleteSpam", "actMarkSpam", "actUnmarkSpam"};
  return names;
}

const std::vector<std::string>& ListMenuCommands() {
  static const std::vector<std::string> names = {"actPreview", "actDelete", "actReply", "actHideViewed",
                                                 "mnuSpam",    "mnuRules",  "mnuLists"};
  return names;
}

std::vector<std::string> SpamMenuEntries(const TToolbarLayout& layout) {
  // all_of also holds for an empty list, so a drop-down that is empty or holds only separators
  // gets the default entries.
  const bool empty = std::all_of(layout.SpamMenu.begin(), layout.SpamMenu.end(),
                                 [](const std::string& s) { return s == LayoutSeparator; });
  return empty ? DefaultToolbarLayout().SpamMenu : layout.SpamMenu;
}

bool ReadToolbarLayout(const std::string& fileName, TToolbarLayout& layout) {
  layout = DefaultToolbarLayout();
  if (!FileExists(fileName)) return false;
  TIniFile ini(fileName);
  // Reading into a separate layout keeps the default in layout when a later section fails.
  TToolbarLayout read;
  if (!ReadList(ini, kToolBar, ToolBarCommands(), read.ToolBar) ||
      !ReadList(ini, kSpamMenu, SpamMenuCommands(), read.SpamMenu) ||
      !ReadList(ini, kListMenu, ListMenuCommands(), read.ListMenu))
    return false;
  // ShowCaptions is optional and defaults to true when the key is absent.
  read.ShowCaptions = ini.ReadBool(kToolBar, "ShowCaptions", true);
  layout = read;
  return true;
}

bool WriteToolbarLayout(const std::string& fileName, const TToolbarLayout& layout, std::string* error) {
  // All four keys are set first, then written by the single UpdateFile call, which reports a
  // failure through error.
  TIniFile ini;
  ini.SetFileName(fileName);
  ini.WriteString(kToolBar, "Items", Join(layout.ToolBar));
  ini.WriteBool(kToolBar, "ShowCaptions", layout.ShowCaptions);
  ini.WriteString(kSpamMenu, "Items", Join(layout.SpamMenu));
  ini.WriteString(kListMenu, "Items", Join(layout.ListMenu));
  return ini.UpdateFile(true, error);
}
