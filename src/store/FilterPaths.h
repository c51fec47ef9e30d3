#pragma once
// Where the filter keeps its program-folder files: the junk archive folder and the
// autoresponder settings.
#include <string>

class TPopMain;
struct TPaths;

// name inside the program folder.
std::string ProgramFolderFile(const TPaths& paths, const std::string& name);
// The junk archive folder "Junk" in the program folder, ending with '/'.
std::string JunkFolder(const TPaths& paths);
// The autoresponder settings "Autorespond.dat" in the program folder.
std::string AutorespondFileName(const TPaths& paths);
