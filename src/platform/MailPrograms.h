#pragma once
// The desktop's mail programs: the applications whose .desktop entries handle
// "mailto:" links (MimeType x-scheme-handler/mailto), from the XDG data folders.
#include <string>
#include <vector>

struct TMailProgram {
  std::string Name;     // the entry's Name
  std::string Command;  // its Exec line without field codes
  std::string Icon;     // its Icon (a theme name or a path), may be empty
};

// One .desktop file's text as a mail program; false when it is not one (no mailto
// handler, hidden, or no Exec line).
bool ParseMailProgram(const std::string& desktopFileText, TMailProgram& program);
// Every mail program of the desktop, the first entry of each file id winning (user's
// folder first), sorted by name.
std::vector<TMailProgram> DesktopMailPrograms();
