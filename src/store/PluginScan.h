#pragma once
// What the "Plug-ins" options page does with the plug-in set: scanning the plug-in
// folder, switching an entry on or off, opening a plug-in's options dialog, and
// releasing the libraries of the disabled entries when the page closes.
#include <string>

class TPopMain;

// Rebuilds PluginList from every library of the plug-in folder (sorted by file name):
// libraries with "InterfaceVersion" >= 1, "PluginName" and "PluginType" become entries
// (loaded, not initialised), enabled when an enabled entry of the same name was there
// before; a library with "PluginName" but no usable version gives "Incompatible Plugin:".
// Old entries that accounts still use stay alive in RetiredPlugins; the others are
// released. Returns true when the number of entries changed.
bool ScanPlugins(TPopMain& main);
// Switches every entry named name whose state differs: "Init" when it became enabled,
// "Unload" when it became disabled; then the protocol list is rebuilt. True when an
// entry changed.
bool SetPluginsEnabled(TPopMain& main, const std::string& name, bool enabled);
// Calls "ShowOptions" of entry index with owner; false when it has none.
bool ShowPluginOptions(TPopMain& main, int index, void* owner);
// Releases the libraries of the disabled entries that no account uses.
void ReleaseDisabledPlugins(TPopMain& main);
