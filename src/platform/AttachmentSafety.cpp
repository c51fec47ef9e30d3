/*
 * Decides whether an attachment could run as a program, judging by its name and by its first
 * bytes, and tidies a name for saving. Names are tested first against a fixed list of extensions,
 * then against the shared MIME database. The glob patterns of globs2 give the types a name
 * matches, and a type counts as runnable when its canonical form, or any type it subclasses, lies
 * in a fixed set. The database files of every data folder are read once, on first use, and kept
 * for the life of the process.
 */
#include "platform/AttachmentSafety.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "platform/DesktopFiles.h"

namespace {

// Lower-cases byte by byte with std::tolower, so names and patterns can be compared without regard
// to case.
std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Extensions of programs, scripts and launchers on Windows and on this system.
const std::set<std::string>& ExecutableExtensions() {
  // Each entry keeps its leading dot and is lower case, because IsExecutableName looks up the
  // lower-cased text from the last dot on.
  static const std::set<std::string> extensions = {
      // Windows programs and scripts
      ".exe", ".com", ".pif", ".vbs", ".vbe", ".bat", ".cmd", ".scr", ".shs", ".js", ".jse", ".dll", ".lnk",
      ".chm", ".msi", ".cpl", ".hta", ".wsf", ".wsh", ".ps1", ".reg",
      // this system
      ".sh", ".bash", ".csh", ".ksh", ".zsh", ".desktop", ".run", ".appimage", ".jar", ".py", ".pl", ".rb",
      ".bin", ".so", ".elf", ".out", ".command"};
  return extensions;
}

// One line of globs2; a higher Weight ranks this pattern ahead of others matching the same name.
struct TGlob {
  int Weight = 50;
  std::string Type;
  std::string Pattern;
  bool CaseSensitive = false;
};

// The parts of the shared MIME database the check needs, read once.
struct TMimeDatabase {
  std::vector<TGlob> Globs;
  std::map<std::string, std::vector<std::string>> Parents;  // type -> its parent types
  std::map<std::string, std::string> Aliases;               // alias -> canonical type

  // Resolves one step only: an alias that names another alias is not followed further.
  std::string Canonical(const std::string& type) const {
    auto it = Aliases.find(type);
    return it == Aliases.end() ? type : it->second;
  }
};

// Folders in order of precedence: the user's folder first (XDG_DATA_HOME, else ~/.local/share),
// then each entry of XDG_DATA_DIRS, which defaults to /usr/local/share and /usr/share. Empty
// entries are dropped, and with neither variable set for the user only the system folders are
// read.
std::vector<std::string> MimeFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home)
    folders.push_back(std::string(home) + "/mime/");
  else if (const char* h = std::getenv("HOME"))
    folders.push_back(std::string(h) + "/.local/share/mime/");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (!dir.empty()) folders.push_back(dir + "/mime/");
  return folders;
}

const TMimeDatabase& Database() {
  // Built by the lambda on the first call; a missing file yields no lines, and later changes to
  // the files are not seen.
  static const TMimeDatabase db = [] {
    TMimeDatabase d;
    for (const std::string& folder : MimeFolders()) {
      std::ifstream globs(folder + "globs2");
      std::string line;
      while (std::getline(globs, line)) {
        if (line.empty() || line[0] == '#') continue;
        // weight:type:pattern[:flags]
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        // Lines with fewer than two colons are skipped.
        if (b == std::string::npos) continue;
        TGlob g;
        // "50:text/plain:*.txt" gives weight 50, type "text/plain" and pattern "*.txt"; atoi reads
        // a non-numeric weight as 0.
        g.Weight = std::atoi(line.substr(0, a).c_str());
        g.Type = line.substr(a + 1, b - a - 1);
        std::string rest = line.substr(b + 1);
        const size_t c = rest.find(':');
        if (c != std::string::npos) {
          // Any "cs" after the third colon marks the pattern case-sensitive, as in
          // "60:x/y:*.C:cs"; the flags are then cut off the pattern.
          g.CaseSensitive = rest.find("cs", c) != std::string::npos;
          rest.resize(c);
        }
        // Case-insensitive patterns are stored lower case so they meet the lower-cased name in
        // MatchingTypes.
        g.Pattern = g.CaseSensitive ? rest : LowerAscii(rest);
        // Lines of type "__NOGLOBS__" and lines with empty patterns are left out, so they never
        // match.
        if (g.Type != "__NOGLOBS__" && !g.Pattern.empty()) d.Globs.push_back(std::move(g));
      }
      std::ifstream subclasses(folder + "subclasses");
      while (std::getline(subclasses, line)) {
        std::istringstream words(line);
        std::string type, parent;
        // Parents from all folders accumulate, so a type may list the same parent more than once.
        if (words >> type >> parent) d.Parents[type].push_back(parent);
      }
      std::ifstream aliases(folder + "aliases");
      while (std::getline(aliases, line)) {
        std::istringstream words(line);
        std::string alias, type;
        // emplace keeps the first mapping seen, so for the same alias the user's folder wins over
        // the system folders.
        if (words >> alias >> type) d.Aliases.emplace(alias, type);
      }
    }
    // Highest weight first, then longer patterns. The stable sort keeps folder order among ties,
    // so the user's folder ranks ahead.
    std::stable_sort(d.Globs.begin(), d.Globs.end(), [](const TGlob& x, const TGlob& y) {
      if (x.Weight != y.Weight) return x.Weight > y.Weight;
      return x.Pattern.size() > y.Pattern.size();
    });
    return d;
  }();
  return db;
}

std::vector<std::string> MatchingTypes(const std::string& name) {
  std::vector<std::string> types;
  const std::string lower = LowerAscii(name);
  for (const TGlob& g : Database().Globs) {
    const std::string& subject = g.CaseSensitive ? name : lower;
    // FNM_PERIOD keeps a wildcard from matching a leading dot, so "*.txt" does not match ".txt".
    // Every matching glob is kept in ranked order, so a type may repeat.
    if (fnmatch(g.Pattern.c_str(), subject.c_str(), FNM_PERIOD) == 0) types.push_back(g.Type);
  }
  return types;
}

bool DerivesFromExecutable(const TMimeDatabase& db, const std::string& type, int depth) {
  // Gives up beyond 16 levels, so a cycle in the subclasses files cannot recurse without end; such
  // a branch counts as not runnable.
  if (depth > 16) return false;
  static const std::set<std::string> runnable = {
      "application/x-executable",    "application/x-sharedlib",
      "application/x-desktop",       "application/x-ms-dos-executable",
      "application/x-msdownload",    "application/vnd.microsoft.portable-executable",
      "application/x-msi",           "application/x-ms-shortcut",
      "application/x-java-archive",  "application/java-archive",
      "application/vnd.appimage",    "application/x-iso9660-appimage",
      "application/x-shellscript",   "application/x-ms-ne-executable",
      "application/x-msdos-program", "application/x-pie-executable",
      "application/x-core",          "application/x-object"};
  const std::string canonical = db.Canonical(type);
  if (runnable.count(canonical)) return true;
  // Parents are looked up under the canonical name and tried depth-first; one runnable ancestor is
  // enough.
  auto it = db.Parents.find(canonical);
  if (it == db.Parents.end()) return false;
  for (const std::string& parent : it->second)
    if (DerivesFromExecutable(db, parent, depth + 1)) return true;
  return false;
}

}  // namespace

std::string SafeAttachmentName(const std::string& name) {
  std::string clean;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  std::string base = SafeBaseName(clean);
  const size_t first = base.find_first_not_of(" .");
  const size_t last = base.find_last_not_of(' ');
  // Trims leading spaces and dots and trailing spaces, so a base of " ..report.pdf " becomes
  // "report.pdf"; trailing dots stay.
  base = first == std::string::npos ? "" : base.substr(first, last - first + 1);
  // A name left empty, as from "...", is replaced by "attachment".
  return base.empty() ? "attachment" : base;
}

bool IsExecutableName(const std::string& name) {
  const std::string lower = LowerAscii(name);
  const size_t dot = lower.rfind('.');
  // Only the text from the last dot counts: "Setup.EXE" hits ".exe", while "notes.exe.txt" goes on
  // to the MIME check.
  if (dot != std::string::npos && ExecutableExtensions().count(lower.substr(dot))) return true;
  const TMimeDatabase& db = Database();
  for (const std::string& type : MatchingTypes(name))
    if (DerivesFromExecutable(db, type, 0)) return true;
  return false;
}

bool IsExecutableContent(const std::string& data) {
  if (data.compare(0, 4,
                   "\x7f"
                   "ELF") == 0)
    return true;
  if (data.compare(0, 2, "MZ") == 0) return true;
  size_t start = data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (data.compare(start, 2, "#!") == 0) return true;
  // A desktop entry: its first line that is not blank or a comment is the group header.
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    const size_t text = line.find_first_not_of(" \t");
    // The first line that is neither blank nor a "#" comment decides, and it must read exactly
    // "[Desktop Entry]" after any leading blanks. Empty or all-comment data returns false.
    if (text != std::string::npos && line[text] != '#') return line.substr(text) == "[Desktop Entry]";
    start = end + 1;
  }
  return false;
}

bool IsExecutableAttachment(const std::string& name, const std::string& data) {
  // Either test is enough: a renamed program is still caught by its content, and a plain text body
  // is caught by a runnable name.
  return IsExecutableName(name) || IsExecutableContent(data);
}

std::string MimeTypeOfName(const std::string& name) {
  const std::vector<std::string> types = MatchingTypes(name);
  // The type of the highest-ranked matching glob, as written in globs2 without alias resolution;
  // empty when no pattern matches.
  return types.empty() ? std::string() : types.front();
}

bool IsExecutableMimeType(const std::string& mimeType) {
  // Resolves aliases and follows parents just as for names, so an alias of a runnable type counts
  // as runnable.
  return DerivesFromExecutable(Database(), mimeType, 0);
}
