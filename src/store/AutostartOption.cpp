/*
 * Keeps Settings.Autostart and the autostart entry in step: loading reads whether the entry is
 * enabled, and saving changes the entry only when the two differ.
 */
#include "store/AutostartOption.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "state/PopMain.h"

void LoadAutostartOption(TPopMain& main) { main.Settings.Autostart = AutostartEnabled(); }

bool SaveAutostartOption(TPopMain& main) {
  if (main.Settings.Autostart == AutostartEnabled()) return true;
  std::vector<std::string> args;
  const std::string named = NamedDataFolder(main.Run.Params);
  // A named data folder is passed as a normalized absolute path, or as given when that fails, so
  // the entry does not depend on a working folder.
  if (!named.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(named, ec);
    args.push_back(ec ? named : absolute.lexically_normal().string());
  }
  std::string error;
  if (SetAutostart(main.Settings.Autostart, ExecutableFolder() + "tarnwell", args, &error)) return true;
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}
