#include "store/FilterPaths.h"

#include "state/PopMain.h"

std::string ProgramFolderFile(const TPaths& paths, const std::string& name) {
  std::string folder = paths.ProgramFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string JunkFolder(const TPaths& paths) { return ProgramFolderFile(paths, "Junk/"); }

std::string AutorespondFileName(const TPaths& paths) { return ProgramFolderFile(paths, "Autorespond.dat"); }
