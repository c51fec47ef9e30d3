#pragma once
// The layout the user chooses in the customise dialog for the main window's mail
// tool bar, its "&Spam" drop-down and the message list's menu: which commands are
// shown, in which order. Kept in "Tarnwell 1.0.customize" in the data folder as an
// INI text: one section per bar, "Items" a comma-separated list of command names
// ("|" a separator), plus whether the tool bar shows captions.
#include <string>
#include <vector>

inline constexpr const char* LayoutSeparator = "|";

struct TToolbarLayout {
  std::vector<std::string> ToolBar;   // the mail tool bar
  std::vector<std::string> SpamMenu;  // the drop-down of the tool bar's "&Spam" item
  std::vector<std::string> ListMenu;  // the message list's menu
  bool ShowCaptions = true;

  bool operator==(const TToolbarLayout&) const = default;
};

// The layout of a first start: "&New" and "&Spam" kept off the tool bar, the "Spam",
// "Rules" and "Lists" sub-menus off the list's menu.
TToolbarLayout DefaultToolbarLayout();

// Every command each bar can hold, in their first order ("mnuSpam", "mnuRules" and
// "mnuLists" are the list menu's sub-menus).
const std::vector<std::string>& ToolBarCommands();
const std::vector<std::string>& SpamMenuCommands();
const std::vector<std::string>& ListMenuCommands();

// The drop-down's entries as built: its four first entries again when it is empty.
std::vector<std::string> SpamMenuEntries(const TToolbarLayout& layout);

// Reads the layout from fileName into layout. A missing file, or a damaged one (a
// section or list missing, an unknown command, a command twice), leaves the default
// layout and gives false.
bool ReadToolbarLayout(const std::string& fileName, TToolbarLayout& layout);
// Writes layout to fileName in one rewrite; false with the reason in error.
bool WriteToolbarLayout(const std::string& fileName, const TToolbarLayout& layout,
                        std::string* error = nullptr);
