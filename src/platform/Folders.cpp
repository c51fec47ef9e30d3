#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/CommandLine.h"

namespace fs = std::filesystem;

namespace {
bool IsWritableFolder(const std::string& folder) {
  return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

// $name when it is set to an absolute path, else $HOME + fallback (XDG base dirs).
std::string XdgFolder(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return IncludeTrailingSlash(value);
  const char* home = std::getenv("HOME");
  return IncludeTrailingSlash(std::string(home ? home : "") + fallback);
}

// Creates folder when it is missing, readable by the owner only (it holds the user's
// settings, lists and mail); the folders above it get the usual mode. A folder that
// exists keeps its mode. A failure shows later, when a file is written.
std::string EnsureFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path path = fs::path(folder).lexically_normal();
  const fs::path own = path.has_filename() ? path : path.parent_path();
  if (own.has_parent_path()) fs::create_directories(own.parent_path(), ec);
  ::mkdir(own.c_str(), 0700);  // fails harmlessly when it exists
  return folder;
}
}  // namespace

std::string IncludeTrailingSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

std::string ExecutableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return IncludeTrailingSlash(exe.parent_path().string());
}

const TInstalledLayout& InstalledLayout() {
#if defined(TARNWELL_INSTALLED_DATADIR) && defined(TARNWELL_INSTALLED_PLUGINDIR)
  static const TInstalledLayout layout{IncludeTrailingSlash(TARNWELL_INSTALLED_DATADIR),
                                       IncludeTrailingSlash(TARNWELL_INSTALLED_PLUGINDIR)};
#else
  static const TInstalledLayout layout{"../share/tarnwell/", "../lib/tarnwell/plugins/"};
#endif
  return layout;
}

bool IsInstalledLayout(const std::string& exeFolder) {
  std::error_code ec;
  return !exeFolder.empty() &&
         fs::is_directory(IncludeTrailingSlash(exeFolder) + InstalledLayout().DataFolder + "languages", ec);
}

std::string NamedDataFolder(const std::vector<std::string>& params) { return PlainParam(params, 1); }

TFolders ResolveFolders(const std::vector<std::string>& params, const std::string& exeFolder) {
  TFolders folders;
  const std::string exe = IncludeTrailingSlash(exeFolder);
  const bool installed = IsInstalledLayout(exe);
  if (installed) {
    folders.InstallFolder =
        IncludeTrailingSlash(fs::path(exe + InstalledLayout().DataFolder).lexically_normal().string());
    folders.PluginFolder =
        IncludeTrailingSlash(fs::path(exe + InstalledLayout().PluginFolder).lexically_normal().string());
  } else {
    folders.InstallFolder = exe;
    folders.PluginFolder = PluginsFolder(exe);
  }
  // The executable's folder holds the writable files only when the program runs
  // where it was built or unpacked; an installation never writes beside itself.
  const bool besideExe = !installed && IsWritableFolder(folders.InstallFolder);
  folders.ProgramFolder = besideExe ? folders.InstallFolder
                                    : EnsureFolder(XdgFolder("XDG_DATA_HOME", "/.local/share") + "tarnwell/");
  std::string named = NamedDataFolder(params);
  if (!named.empty())
    folders.DataFolder = EnsureFolder(IncludeTrailingSlash(named));  // else nothing could be saved
  else
    folders.DataFolder = besideExe ? folders.InstallFolder
                                   : EnsureFolder(XdgFolder("XDG_CONFIG_HOME", "/.config") + "tarnwell/");
  return folders;
}

std::string ViewedIdsFileName(const std::string& dataFolder, int account) {
  return dataFolder + "Account_" + std::to_string(account) + ".ids";
}

std::string AccountsFolder(const std::string& programFolder) { return programFolder + "Accounts/"; }

std::string JunkListFileName(const std::string& programFolder, const std::string& name) {
  return AccountsFolder(programFolder) + name + ".dat";
}

std::string JunkFolder(const std::string& programFolder) { return programFolder + "Junk/"; }

std::string UpdateFileName(const std::string& programFolder) {
  std::error_code ec;
  if (fs::is_directory(JunkFolder(programFolder), ec)) return JunkFolder(programFolder) + UpdateFileBaseName;
  return programFolder + UpdateFileBaseName;
}

std::string LanguagesFolder(const std::string& installFolder) { return installFolder + "languages/"; }

std::string PluginsFolder(const std::string& installFolder) { return installFolder + "plugins/"; }

std::string HelpFileName(const std::string& installFolder) { return installFolder + "help/contents.html"; }
