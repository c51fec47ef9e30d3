/*
 * Loads the configured plug-in libraries from the plug-in folder with dlopen, checks their
 * InterfaceVersion, and binds their exported functions to the plug-in objects. LoadPluginEntries
 * builds a fresh PluginList from the settings entries and moves the previous objects to
 * RetiredPlugins rather than freeing them. For each loaded library it resolves the entry points,
 * calls Init, and finally rebuilds the protocol list. UnloadPluginLibrary closes one entry's
 * library and clears its function pointers, and PluginSymbol is the dlsym lookup with a
 * null-handle guard.
 */
#include <dlfcn.h>

#include "mail/PluginNotify.h"
#include "model/Language.h"
#include "platform/Folders.h"
#include "state/PopMain.h"
#include "store/Plugins.h"

namespace {

// Only a plain file name inside the plug-in folder may be loaded.
bool SafeLibraryName(const std::string& name) {
  // Rejecting any "/" and the names "." and ".." keeps folder + name inside the plug-in folder, so
  // "../x.so" and "sub/x.so" are refused.
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}
}  // namespace

// An explicit PluginFolder wins. Otherwise the plug-ins folder is taken under the first non-empty
// of the install folder, the program folder and the executable's folder.
std::string PluginFolder(const TPopMain& Main) {
  if (!Main.Paths.PluginFolder.empty()) return IncludeTrailingSlash(Main.Paths.PluginFolder);
  std::string folder = !Main.Paths.InstallFolder.empty()   ? Main.Paths.InstallFolder
                       : !Main.Paths.ProgramFolder.empty() ? Main.Paths.ProgramFolder
                                                           : ExecutableFolder();
  return PluginsFolder(IncludeTrailingSlash(folder));
}

void ResolveEntryPoints(TPlugin& Plugin) {
  // Clearing first means a missing handle or export leaves null pointers rather than ones left
  // over from an earlier library.
  Plugin.ClearEntryPoints();
  void* h = Plugin.DLLHandle;
  if (!h) return;
  Plugin.InitProc = PluginExport<tw_init_fn>(h, "Init");
  Plugin.FreePCharProc = PluginExport<tw_free_pchar_fn>(h, "FreePChar");
  Plugin.UnloadProc = PluginExport<tw_unload_fn>(h, "Unload");
  // Only the notify and protocol kinds get their kind's exports. Any other object keeps just Init,
  // FreePChar and Unload.
  if (auto* n = dynamic_cast<TPluginNotify*>(&Plugin)) {
    n->NotifyProc = PluginExport<tw_notify_fn>(h, "Notify");
    n->MessageCheckProc = PluginExport<tw_message_check_fn>(h, "MessageCheck");
    n->MessageBodyProc = PluginExport<tw_message_body_fn>(h, "MessageBody");
  } else if (auto* p = dynamic_cast<TPluginProtocol*>(&Plugin)) {
    p->ProtocolsProc = PluginExport<tw_protocols_fn>(h, "Protocols");
    p->ConnectProc = PluginExport<tw_connect_fn>(h, "Connect");
    p->DisconnectProc = PluginExport<tw_disconnect_fn>(h, "Disconnect");
    p->ConnectedProc = PluginExport<tw_connected_fn>(h, "Connected");
    p->CheckMessagesProc = PluginExport<tw_check_messages_fn>(h, "CheckMessages");
    p->RetrieveHeaderProc = PluginExport<tw_retrieve_header_fn>(h, "RetrieveHeader");
    p->RetrieveRawProc = PluginExport<tw_retrieve_raw_fn>(h, "RetrieveRaw");
    p->RetrieveTopProc = PluginExport<tw_retrieve_top_fn>(h, "RetrieveTop");
    p->RetrieveMsgSizeProc = PluginExport<tw_retrieve_msg_size_fn>(h, "RetrieveMsgSize");
    p->UIDLProc = PluginExport<tw_uidl_fn>(h, "UIDL");
    p->DeleteProc = PluginExport<tw_delete_fn>(h, "Delete");
    p->SetOnWorkProc = PluginExport<tw_set_on_work_fn>(h, "SetOnWork");
    p->LastErrorMsgProc = PluginExport<tw_last_error_msg_fn>(h, "LastErrorMsg");
  }
}

void LoadPluginEntries(TPopMain& Main, const std::vector<TPluginSetting>& Entries) {
  // Accounts may still hold the old objects: keep them alive, libraries loaded.
  for (auto& old : Main.Mail.PluginList) Main.Mail.RetiredPlugins.push_back(std::move(old));
  Main.Mail.PluginList.clear();

  const std::string folder = PluginFolder(Main.Paths);
  for (const TPluginSetting& entry : Entries) {
    std::unique_ptr<TPlugin> plugin;
    // PluginType 0 makes a notify plug-in and 1 a protocol plug-in. Any other value drops the
    // entry, so the list can end up shorter than Entries.
    if (entry.PluginType == 0)
      plugin = std::make_unique<TPluginNotify>();
    else if (entry.PluginType == 1)
      plugin = std::make_unique<TPluginProtocol>();
    else
      continue;  // unknown kind: left out
    plugin->PluginName = entry.PluginName;
    plugin->PluginDLLName = entry.PluginDLLName;
    plugin->PluginType = static_cast<uint8_t>(entry.PluginType);
    plugin->PluginEnabled = entry.PluginEnabled;

    // A disabled entry or one with an unsafe file name is still listed, but without a library
    // handle.
    if (plugin->PluginEnabled && SafeLibraryName(entry.PluginDLLName)) {
      // A library that cannot be loaded leaves the entry without entry points, silently.
      plugin->DLLHandle = dlopen((folder + entry.PluginDLLName).c_str(), RTLD_NOW | RTLD_LOCAL);
      if (plugin->DLLHandle) {
        auto version = PluginExport<tw_interface_version_fn>(plugin->DLLHandle, "InterfaceVersion");
        // A missing InterfaceVersion export counts as incompatible, just like a version below 1.
        if (!version || version() < 1) {
          Main.UI.ShowMessageModeless(Translate("Incompatible Plugin:") + "  " + entry.PluginDLLName,
                                      TMsgDlgType::Warning);
          dlclose(plugin->DLLHandle);
          plugin->DLLHandle = nullptr;  // released: never closed twice
        } else {
          ResolveEntryPoints(*plugin);
          plugin->Init();
        }
      }
    }
    Main.Mail.PluginList.push_back(std::move(plugin));
  }
  // The protocol list is rebuilt only after every entry is in the new PluginList.
  RebuildProtocolList(Main);
}

void UnloadPluginLibrary(TPopMain& Main, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Main.Mail.PluginList.size())) return;
  // An index outside the list was turned away above.
  TPlugin& plugin = *Main.Mail.PluginList[Index];
  // The object stays in the list; only its library is closed and its entry points cleared, so no
  // pointer into the closed library remains.
  if (plugin.DLLHandle) dlclose(plugin.DLLHandle);
  plugin.DLLHandle = nullptr;
  plugin.ClearEntryPoints();
}

void* PluginSymbol(void* Handle, const char* Name) { return Handle ? dlsym(Handle, Name) : nullptr; }
