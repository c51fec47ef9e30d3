/*
 * Builds paths inside the program folder and adds a missing '/'; for example "/data" and "Junk/"
 * give "/data/Junk/".
 */
#include "store/FilterPaths.h"

#include "state/PopMain.h"

std::string ProgramFolderFile(const TPopMain& main, const std::string& name) {
  std::string folder = main.Paths.ProgramFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string JunkFolder(const TPopMain& main) { return ProgramFolderFile(main.Paths, "Junk/"); }

std::string AutorespondFileName(const TPopMain& main) {
  return ProgramFolderFile(main.Paths, "Autorespond.dat");
}
