/*
 * Finds where Thunderbird and Evolution keep their data under a home folder.
 * FindThunderbirdProfile tries the roots from ThunderbirdRootCandidates in order, and
 * DefaultThunderbirdProfileIn reads each root's profiles.ini through TIniFile; the first profile
 * named wins. HomeOr supplies $HOME when no home is given.
 */
#include "platform/MailProfiles.h"

#include <cstdlib>
#include <filesystem>

#include "base/IniFile.h"
#include "base/RegularFile.h"
#include "base/TextUtils.h"

namespace {

std::string HomeOr(const std::string& home) {
  // An empty home with HOME unset gives an empty string, which callers treat as no location.
  if (!home.empty()) return home;
  const char* env = std::getenv("HOME");
  return env ? env : "";
}

// A profile path of profiles.ini, resolved against the root when relative.
std::string ResolveProfilePath(const std::string& root, const std::string& path, bool relative) {
  if (path.empty()) return {};
  std::filesystem::path p(path);
  // relative comes from IsRelative; a relative path is joined in any case and then normalized,
  // e.g. root /h/.tb with "a/../b" gives /h/.tb/b, while an absolute path replaces the root.
  if (relative || p.is_relative()) p = std::filesystem::path(root) / p;
  return p.lexically_normal().string();
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix) {
  // Matching is a case-insensitive prefix test, so any [Install…] or [Profile…] section matches
  // whatever follows.
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::vector<std::string> ThunderbirdRootCandidates(const std::string& home) {
  const std::string h = HomeOr(home);
  if (h.empty()) return {};
  return {h + "/.thunderbird", h + "/.var/app/org.mozilla.Thunderbird/.thunderbird",
          h + "/snap/thunderbird/common/.thunderbird"};
}

std::string DefaultThunderbirdProfileIn(const std::string& rootFolder) {
  std::string text;
  if (!ReadRegularFile(rootFolder + "/profiles.ini", text)) return {};
  TIniFile ini;
  ini.SetText(text);
  const auto sections = ini.Sections();
  // The profile this installation last used.
  for (const auto& s : sections) {
    // An [Install…] Default is resolved as relative; an absolute value still stays absolute.
    if (!StartsWithIgnoreCase(s, "Install")) continue;
    const std::string path = ini.ReadString(s, "Default", "");
    if (!path.empty()) return ResolveProfilePath(rootFolder, path, true);
  }
  std::string only;
  int profiles = 0;
  for (const auto& s : sections) {
    if (!StartsWithIgnoreCase(s, "Profile")) continue;
    const std::string path =
        ResolveProfilePath(rootFolder, ini.ReadString(s, "Path", ""), ini.ReadBool(s, "IsRelative", true));
    if (path.empty()) continue;
    // A profile marked Default wins at once, even after other profiles were counted.
    if (ini.ReadBool(s, "Default", false)) return path;
    ++profiles;
    only = path;
  }
  // With no marked default, only a lone profile is chosen; two or more unmarked profiles give
  // empty.
  return profiles == 1 ? only : std::string();
}

std::string FindThunderbirdProfile(const std::string& home) {
  for (const auto& root : ThunderbirdRootCandidates(home)) {
    std::string profile = DefaultThunderbirdProfileIn(root);
    if (!profile.empty()) return profile;
  }
  return {};
}

std::string EvolutionSourcesFolder(const std::string& home) {
  // XDG_CONFIG_HOME is used only when no home is given; an explicit home always gets home/.config.
  if (home.empty()) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/evolution/sources";
  }
  const std::string h = HomeOr(home);
  return h.empty() ? std::string() : h + "/.config/evolution/sources";
}
