/*
 * Maps the plug-in list to and from the "Plug-ins" section of the settings file.
 * ReadPluginSettings turns the numbered keys into setting records, and LoadPlugins hands them to
 * LoadPluginEntries. SavePlugins takes a snapshot of PluginList through PluginSettings and writes
 * it back with WritePluginSettings.
 */
#include "base/IniFile.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {
const char* const kSection = "Plug-ins";
// A damaged "Count" must not make the program create millions of entries.
const int32_t kMaxPlugins = 1000;
}  // namespace

std::vector<TPluginSetting> ReadPluginSettings(const TIniFile& Ini) {
  std::vector<TPluginSetting> entries;
  // A missing Count gives 0, so there are no entries; a negative count also gives none, because
  // the loop starts at 1.
  int32_t count = Ini.ReadInteger(kSection, "Count", 0);
  if (count > kMaxPlugins) count = kMaxPlugins;
  // Keys are numbered from 1: with Count 2 the loop reads "PluginName1" and then "PluginName2".
  for (int32_t n = 1; n <= count; ++n) {
    const std::string i = std::to_string(n);
    TPluginSetting e;
    // A missing key leaves its field at the default: type 0, empty names, disabled.
    e.PluginType = Ini.ReadInteger(kSection, "PluginType" + i, 0);
    e.PluginName = Ini.ReadString(kSection, "PluginName" + i, "");
    e.PluginDLLName = Ini.ReadString(kSection, "PluginDLLName" + i, "");
    e.PluginEnabled = Ini.ReadBool(kSection, "PluginEnabled" + i, false);
    entries.push_back(e);
  }
  return entries;
}

void WritePluginSettings(TIniFile& Ini, const std::vector<TPluginSetting>& Entries) {
  // Entry k is written under number k + 1, so entry 0 becomes "PluginName1" and so on, which is
  // the numbering ReadPluginSettings expects.
  Ini.WriteInteger(kSection, "Count", static_cast<int32_t>(Entries.size()));
  for (size_t k = 0; k < Entries.size(); ++k) {
    const std::string i = std::to_string(k + 1);
    Ini.WriteString(kSection, "PluginName" + i, Entries[k].PluginName);
    Ini.WriteString(kSection, "PluginDLLName" + i, Entries[k].PluginDLLName);
    Ini.WriteBool(kSection, "PluginEnabled" + i, Entries[k].PluginEnabled);
    Ini.WriteInteger(kSection, "PluginType" + i, Entries[k].PluginType);
  }
}

std::vector<TPluginSetting> PluginSettings(const TPopMain& Main) {
  std::vector<TPluginSetting> entries;
  // Entries keep the PluginList order, so the order in the file is the order of the list.
  for (const auto& p : Main.Mail.PluginList)
    entries.push_back(TPluginSetting{p->PluginType, p->PluginName, p->PluginDLLName, p->PluginEnabled});
  return entries;
}

void LoadPlugins(TPopMain& Main, const TIniFile& Ini) { LoadPluginEntries(Main, ReadPluginSettings(Ini)); }

void SavePlugins(const TPopMain& Main, TIniFile& Ini) { WritePluginSettings(Ini, PluginSettings(Main)); }
