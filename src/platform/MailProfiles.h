#pragma once
// Where the desktop's mail programs keep their data: the default Thunderbird profile
// (for importing its accounts and address books) and Evolution's account sources.
#include <string>
#include <vector>

// The Thunderbird folders holding profiles.ini under a home folder, in the order they are
// tried: the classic one, then the Flatpak and Snap ones.
std::vector<std::string> ThunderbirdRootCandidates(const std::string& home);

// The default profile folder described by the profiles.ini in rootFolder: the [Install…]
// section's Default, else the [Profile…] marked Default=1, else the only profile. Relative
// paths are taken from rootFolder. Empty when the file is missing or names no profile;
// the folder returned need not exist (the caller reports that).
std::string DefaultThunderbirdProfileIn(const std::string& rootFolder);

// The default Thunderbird profile under home (the first candidate root holding a
// profiles.ini that names a profile); empty when there is none. With an empty home,
// $HOME is used.
std::string FindThunderbirdProfile(const std::string& home = {});

// Evolution's folder of account sources ($XDG_CONFIG_HOME/evolution/sources, or
// ~/.config/evolution/sources under home when home is given).
std::string EvolutionSourcesFolder(const std::string& home = {});
