/*
 * Rediscovers the plug-ins by scanning the plug-in folder for .so files and rebuilding PluginList
 * from what each library reports about itself. Each name's enabled flag is carried over from the
 * old list. Old objects that are enabled or serve as an account's protocol move to RetiredPlugins
 * with their library still open, and the others have their library closed. SetPluginsEnabled,
 * ShowPluginOptions and ReleaseDisabledPlugins act on the rebuilt list by name or index.
 */
#include "store/PluginScan.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "mail/PluginNotify.h"
#include "model/Language.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {

// Whether an account holds this object as its protocol.
bool UsedByAccount(const TPopMain& main, const TPlugin* plugin) {
  // Compares object addresses, so only the very object an account holds counts, not another entry
  // of the same name.
  for (int i = 0; i < main.Accounts.Count(); ++i)
    if (static_cast<const TPlugin*>(main.Accounts.Items(i).ProtocolObj) == plugin) return true;
  return false;
}

// The display name from the 256-byte length-prefixed buffer of "PluginName".
std::string ShortString(const unsigned char* buffer) {
  // The first byte is the length and the text follows it. Because buffer[0] is at most 255, the
  // read stays within the 256-byte buffer.
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}
}  // namespace

bool ScanPlugins(TPopMain& main) {
  // Enabled state is kept by display name, so after the rescan every library reporting an enabled
  // name is enabled again.
  std::set<std::string> enabled;
  for (const auto& p : main.Mail.PluginList)
    if (p->PluginEnabled) enabled.insert(p->PluginName);
  // The result compares only counts, so a rescan that swaps one library for another reports no
  // change.
  const size_t before = main.Mail.PluginList.size();
  // Old entries that an account points to, or that run (initialised), stay alive and
  // loaded: releasing the library would pull the code from under them.
  for (auto& old : main.Mail.PluginList) {
    if (old->PluginEnabled || UsedByAccount(main, old.get())) {
      main.Mail.RetiredPlugins.push_back(std::move(old));
    } else if (old->DLLHandle) {
      dlclose(old->DLLHandle);
      old->DLLHandle = nullptr;
      old->ClearEntryPoints();
    }
  }
  main.Mail.PluginList.clear();

  const std::string folder = PluginFolder(main.Paths);
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".so" && it->is_regular_file(ec))
      files.push_back(it->path().filename().string());
  // Sorting makes the list order independent of the order the directory yields its entries.
  std::sort(files.begin(), files.end());

  for (const std::string& file : files) {
    void* handle = dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;  // not a library: skipped silently
    auto version = PluginExport<tw_interface_version_fn>(handle, "InterfaceVersion");
    auto nameProc = PluginExport<tw_plugin_name_fn>(handle, "PluginName");
    // A library without a PluginName export is closed without the warning, for example an
    // unrelated .so in the folder.
    if (!version || version() < 1) {
      if (nameProc)
        main.UI.ShowMessageModeless(Translate("Incompatible Plugin:") + "  " + file, TMsgDlgType::Warning);
      dlclose(handle);
      continue;
    }
    auto typeProc = PluginExport<tw_plugin_type_fn>(handle, "PluginType");
    if (!nameProc || !typeProc) {
      dlclose(handle);
      continue;
    }
    // Zeroed so that a PluginName that writes nothing yields an empty name.
    unsigned char buffer[256] = {};
    nameProc(buffer);
    const uint8_t type = typeProc();
    std::unique_ptr<TPlugin> plugin;
    if (type == 0)
      plugin = std::make_unique<TPluginNotify>();
    else if (type == 1)
      plugin = std::make_unique<TPluginProtocol>();
    else
      plugin = std::make_unique<TPlugin>();
    plugin->PluginName = ShortString(buffer);
    plugin->PluginDLLName = file;
    plugin->DLLHandle = handle;
    plugin->PluginType = type;
    plugin->PluginEnabled = enabled.count(plugin->PluginName) > 0;
    ResolveEntryPoints(*plugin);
    main.Mail.PluginList.push_back(std::move(plugin));
  }
  RebuildProtocolList(main);
  return main.Mail.PluginList.size() != before;
}

bool SetPluginsEnabled(TPopMain& main, const std::string& name, bool enabled) {
  bool changed = false;
  for (auto& p : main.Mail.PluginList) {
    // Every entry with that name is switched, so duplicates change together. An entry already in
    // the wanted state is skipped, and Init or Unload runs only on a real change.
    if (p->PluginName != name || p->PluginEnabled == enabled) continue;
    p->PluginEnabled = enabled;
    if (enabled)
      p->Init();
    else
      p->Unload();
    changed = true;
  }
  RebuildProtocolList(main);
  return changed;
}

bool ShowPluginOptions(TPopMain& main, int index, void* owner) {
  if (index < 0 || index >= static_cast<int>(main.Mail.PluginList.size())) return false;
  auto show = PluginExport<tw_show_options_fn>(main.Mail.PluginList[index]->DLLHandle, "ShowOptions");
  // Not every library exports ShowOptions, so false tells the caller there is no options window to
  // show.
  if (!show) return false;
  show(owner);
  return true;
}

void ReleaseDisabledPlugins(TPopMain& main) {
  for (int i = 0; i < static_cast<int>(main.Mail.PluginList.size()); ++i) {
    const TPlugin& p = *main.Mail.PluginList[i];
    // Only entries that are disabled, loaded and held by no account lose their library; the
    // entries themselves stay in the list.
    if (!p.PluginEnabled && p.DLLHandle && !UsedByAccount(main, &p)) UnloadPluginLibrary(main, i);
  }
}
