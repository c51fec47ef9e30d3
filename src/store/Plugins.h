#pragma once
// Plug-in libraries: loading from the "plugins" folder, the protocol table built
// from them, and the calls that tell notification plug-ins about mail.
#include <cstdint>
#include <string>
#include <vector>

class TIniFile;
class TPopMain;
struct TPaths;
class TPlugin;
class TPluginProtocol;

// One entry of the "Plug-ins" settings section.
struct TPluginSetting {
  int32_t PluginType = 0;  // 0 notification, 1 protocol; others are left out
  std::string PluginName;
  std::string PluginDLLName;
  bool PluginEnabled = false;
};

// The folder plug-in libraries are loaded from: the install folder + "plugins/".
std::string PluginFolder(const TPaths& paths);
// The "Plug-ins" section of the settings file: "Count", then per entry n (from 1)
// "PluginName"n, "PluginDLLName"n, "PluginEnabled"n, "PluginType"n.
std::vector<TPluginSetting> ReadPluginSettings(const TIniFile& Ini);
void WritePluginSettings(TIniFile& Ini, const std::vector<TPluginSetting>& Entries);
// The entries of PluginList as settings (what the options save writes).
std::vector<TPluginSetting> PluginSettings(const TPopMain& Main);
// Part of reading the options: ReadPluginSettings + LoadPluginEntries.
void LoadPlugins(TPopMain& Main, const TIniFile& Ini);
// Part of saving the options: writes PluginList to the "Plug-ins" section.
void SavePlugins(const TPopMain& Main, TIniFile& Ini);

// Rebuilds PluginList from the settings entries: creates each object, loads the
// enabled libraries, checks "InterfaceVersion" (warning "Incompatible Plugin:"),
// resolves the exports, calls "Init"; then RebuildProtocolList. A library name
// with a '/' in it is not loaded (plug-ins come from the plug-in folder only).
// The replaced objects move to RetiredPlugins, so accounts never point to a
// destroyed object.
void LoadPluginEntries(TPopMain& Main, const std::vector<TPluginSetting>& Entries);
// Looks up every export of the plug-in's kind in its loaded library (nullptr when
// missing; all nullptr without a library).
void ResolveEntryPoints(TPlugin& Plugin);

// The entry point Name of a loaded plug-in library; nullptr when the library lacks it
// or Handle is null.
void* PluginSymbol(void* Handle, const char* Name);
template <typename T>
T PluginExport(void* Handle, const char* Name) {
  return reinterpret_cast<T>(PluginSymbol(Handle, Name));
}
// Row 0 plus one row per protocol offered by each enabled protocol plug-in.
void RebuildProtocolList(TPopMain& Main);
// The protocol object serving Name: the first matching row, else row 0 (POP3).
TPluginProtocol* FindProtocol(const TPopMain& Main, const std::string& Name);
// Calls "Notify" / "MessageCheck" / "MessageBody" of every enabled notification plug-in.
void NotifyPluginsCounts(TPopMain& Main, int32_t Total, int32_t Unviewed, int32_t New, bool ResetTray);
void NotifyPluginsMessage(TPopMain& Main, const std::string& From, const std::string& To,
                          const std::string& Subject, double Date, bool Viewed, bool New, bool Important,
                          bool Spam);
void NotifyPluginsBody(TPopMain& Main, const std::string& Header, const std::string& Body);
// Releases the library of PluginList entry Index and clears its handle and entry points.
void UnloadPluginLibrary(TPopMain& Main, int Index);
