/*
 * Builds paths inside the program folder, adding a '/' after a non-empty folder that lacks one.
 */
#include "filter/FilterPaths.h"

#include "app/PopMain.h"

std::string ProgramFolderFile(const TPopMain& main, const std::string& name) {
  std::string folder = main.FProgramFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string JunkFolder(const TPopMain& main) { return ProgramFolderFile(main, "Junk/"); }
