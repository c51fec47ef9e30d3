/*
 * Finds the desktop's mailto handlers by scanning the applications folders of the XDG data folders
 * for .desktop files. DesktopMailPrograms builds the folder list with the user's folder first,
 * derives each file's id, skips ids already seen, and hands the file's text to ParseMailProgram.
 * ParseMailProgram reads only the [Desktop Entry] group and cleans Exec with WithoutFieldCodes.
 */
#include "platform/MailPrograms.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {
// An unset or empty variable both give def.
std::string EnvOr(const char* name, const std::string& def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

// The Exec value without its field codes ("%u", "%F", ...; "%%" is a percent sign).
std::string WithoutFieldCodes(const std::string& exec) {
  std::string out;
  for (size_t i = 0; i < exec.size(); ++i) {
    // A lone '%' at the end is kept; any other "%x" pair is dropped except "%%", which becomes
    // '%', e.g. "mailer -compose %u" becomes "mailer -compose ".
    if (exec[i] != '%' || i + 1 >= exec.size()) {
      out += exec[i];
      continue;
    }
    if (exec[++i] == '%') out += '%';
  }
  std::string clean;
  // Collapses runs of blanks, drops leading and then trailing ones, so the example above ends as
  // "mailer -compose".
  for (char c : out)
    if (!(c == ' ' && (clean.empty() || clean.back() == ' '))) clean += c;
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}
}  // namespace

bool ParseMailProgram(const std::string& text, TMailProgram& program) {
  std::istringstream in(text);
  std::string line, mime, exec;
  bool inEntry = false, hidden = false;
  // program is reset first so a rejected file keeps no fields from an earlier call.
  program = {};
  while (std::getline(in, line)) {
    // CR is stripped so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any other group header ends the entry, so keys in groups such as [Desktop Action New] are
      // ignored.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inEntry || eq == std::string::npos) continue;
    // Blanks around '=' are trimmed; localized keys such as Name[de] do not equal "Name" and are
    // ignored.
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (key == "Name")
      program.Name = value;
    else if (key == "Exec")
      exec = value;
    else if (key == "Icon")
      program.Icon = value;
    else if (key == "MimeType")
      mime = value;
    else if ((key == "Hidden" || key == "NoDisplay") && value == "true")
      hidden = true;
  }
  std::istringstream types(mime);
  bool mailto = false;
  // MimeType is a ';'-separated list; the mailto type must appear as a whole item.
  for (std::string t; std::getline(types, t, ';');)
    if (t == "x-scheme-handler/mailto") mailto = true;
  program.Command = WithoutFieldCodes(exec);
  // A file counts only with the mailto type, not hidden, and a non-empty command after cleaning.
  return mailto && !hidden && !program.Command.empty();
}

std::vector<TMailProgram> DesktopMailPrograms() {
  std::vector<std::string> dirs{EnvOr("XDG_DATA_HOME", EnvOr("HOME", "") + "/.local/share")};
  // System folders default when XDG_DATA_DIRS is unset or empty; empty items between colons are
  // skipped.
  std::istringstream list(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  for (std::string d; std::getline(list, d, ':');)
    if (!d.empty()) dirs.push_back(d);
  std::set<std::string> seen;
  std::vector<TMailProgram> out;
  for (const std::string& d : dirs) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(d) / "applications";
    // An error from a missing folder or unreadable entry ends that folder's scan; the next folder
    // is still tried.
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".desktop") continue;
      // The file id: the path below the folder with '/' as '-'.
      std::string id = std::filesystem::relative(it->path(), folder, ec).string();
      // e.g. kde/mail.desktop under applications gets the id kde-mail.desktop.
      std::replace(id.begin(), id.end(), '/', '-');
      // The id is recorded before parsing, so an earlier entry that is hidden or rejected still
      // masks later files with the same id.
      if (!seen.insert(id).second) continue;
      std::ifstream file(it->path(), std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      TMailProgram program;
      if (ParseMailProgram(text.str(), program)) out.push_back(program);
    }
  }
  // Names compare byte by byte, so uppercase names sort before lowercase ones.
  std::sort(out.begin(), out.end(),
            [](const TMailProgram& a, const TMailProgram& b) { return a.Name < b.Name; });
  return out;
}
