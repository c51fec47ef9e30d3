/*
 * Loads and saves the program options and the main window's state in the settings file, and finds
 * the system's default mail client. LoadOptions reads the option, mouse-button, hot-key and
 * language sections through their key tables, then the autostart option and the plug-ins.
 * SaveOptions writes the same sections plus the plug-ins in one file update, and saves the
 * autostart option only afterwards. LoadWindowState and SaveWindowState move position, size, sort
 * order and column values between the file, Settings, Run and the UI, and the position is clamped
 * to the work area on load. DefaultMailClient asks xdg-mime for the mailto handler and returns the
 * Exec line of its desktop file.
 */
#include "store/SettingsStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "mail/Plugin.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "platform/Folders.h"
#include "state/PopMain.h"
#include "store/AutostartOption.h"
#include "store/Plugins.h"
#include "store/SettingsFile.h"

namespace {
const char kLanguages[] = "Languages";
const char kPosition[] = "Position";
const char kInfo[] = "Info";

void ReadLanguages(const TIniFile& ini, TSettings& s) {
  // Entry 0 is always "English" and is never stored; the file's Language1..LanguageN follow it, so
  // Count 2 gives three entries.
  s.Languages = {"English"};
  int count = ini.ReadInteger(kLanguages, "Count", 0);
  // At most 1000 stored names are read, whatever Count says.
  for (int n = 1; n <= count && n <= 1000; ++n)
    s.Languages.push_back(ini.ReadString(kLanguages, "Language" + std::to_string(n), ""));
  s.ActiveLanguage = ini.ReadInteger(kLanguages, "Active", 0);
  // An index beyond the list (a hand-edited file) would name no language.
  if (s.ActiveLanguage < 0 || s.ActiveLanguage >= static_cast<int>(s.Languages.size())) s.ActiveLanguage = 0;
}

void WriteLanguages(TIniFile& ini, const TSettings& s) {
  ini.WriteInteger(kLanguages, "Active", s.ActiveLanguage);
  // Count leaves out the built-in English entry, to match ReadLanguages: three entries write Count
  // 2 with keys Language1 and Language2.
  ini.WriteInteger(kLanguages, "Count", static_cast<int32_t>(s.Languages.size()) - 1);
  for (size_t n = 1; n < s.Languages.size(); ++n)
    ini.WriteString(kLanguages, "Language" + std::to_string(n), Untranslate(s.Languages[n]));
}

// Updates the file once; on failure the error is shown in a dialog and false is returned.
bool WriteOrShow(TPopMain& main, const TIniFile& ini) {
  std::string error;
  if (ini.UpdateFile(true, &error)) return true;
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}
}  // namespace

void ReadOptions(const TIniFile& ini, TSettings& s, const std::string& programFolder, bool mailClient) {
  const std::string& options = OptionKeys().Name;
  ReadStoredKeys(ini, options, OptionKeys(), s);
  // Program and Sound get computed defaults only when their key is absent, so an empty value that
  // was saved stays empty.
  if (mailClient && !ini.ValueExists(options, FindSettingsKey(&TSettings::Program)->Name))
    s.Program = DefaultMailClient();
  if (!ini.ValueExists(options, FindSettingsKey(&TSettings::Sound)->Name)) {
    // The default sound is NewMailSoundBaseName in the install folder, and it is used only when
    // that file exists; otherwise Sound is empty.
    std::string wav = programFolder + NewMailSoundBaseName;
    s.Sound = FileExists(wav) ? wav : "";
  }
  ReadStoredKeys(ini, MouseButtonKeys().Name, MouseButtonKeys(), s);
  ReadStoredKeys(ini, HotKeyKeys().Name, HotKeyKeys(), s);
  ReadLanguages(ini, s);
}

void WriteOptions(TIniFile& ini, const TSettings& s) {
  WriteStoredKeys(ini, OptionKeys().Name, OptionKeys(), s);
  WriteStoredKeys(ini, MouseButtonKeys().Name, MouseButtonKeys(), s);
  WriteStoredKeys(ini, HotKeyKeys().Name, HotKeyKeys(), s);
  WriteLanguages(ini, s);
}

void LoadOptions(TPopMain& main, bool mailClient) {
  TIniFile ini(SettingsFileName(main.Paths));
  // Shipped files (the default sound, the languages) lie beside the executable.
  const std::string& install =
      main.Paths.InstallFolder.empty() ? main.Paths.ProgramFolder : main.Paths.InstallFolder;
  // Lang.Folder changes only when an install folder is set; otherwise it keeps its current value.
  if (!main.Paths.InstallFolder.empty()) main.Lang.Folder = LanguagesFolder(main.Paths.InstallFolder);
  ReadOptions(ini, main.Settings, install, mailClient);
  LoadAutostartOption(main);
  // This reads the stored count directly, because the list ReadLanguages built always holds
  // English; with no stored languages, ScanLanguages runs.
  if (ini.ReadInteger(kLanguages, "Count", 0) == 0) ScanLanguages();
  LoadPlugins(main, ini);
  // This needs the accounts to be loaded before this call; an empty account list here marks the
  // first run.
  main.Run.FirstRun = main.Accounts.Count() == 0;
  main.Changed(TStateChange::OptionsLoaded);
}

bool SaveOptions(TPopMain& main) {
  TIniFile ini(SettingsFileName(main.Paths));
  WriteOptions(ini, main.Settings);
  SavePlugins(main, ini);
  // When the file write fails, the autostart option is not saved and OptionsSaved is not sent.
  if (!WriteOrShow(main, ini)) return false;
  SaveAutostartOption(main);
  main.Changed(TStateChange::OptionsSaved);
  return true;
}

void ReadWindowState(const TIniFile& ini, TSettings& s) {
  const TSettings d;
  s.WindowWidth = ini.ReadInteger(kPosition, "Width", d.WindowWidth);
  s.WindowHeight = ini.ReadInteger(kPosition, "Height", d.WindowHeight);
  // Left and Top default to kUnsetPosition, which ClampToWorkArea turns into the lower right
  // corner.
  s.WindowLeft = ini.ReadInteger(kPosition, "Left", kUnsetPosition);
  s.WindowTop = ini.ReadInteger(kPosition, "Top", kUnsetPosition);
  s.SortColumn = ini.ReadInteger(kPosition, "SortColumn", d.SortColumn);
  s.SortDirection = ini.ReadInteger(kPosition, "SortDirection", d.SortDirection);
  // The pointer and default arrays pair Column1..Column5 with the keys "Column1".."Column5" by
  // index.
  int32_t* columns[] = {&s.Column1, &s.Column2, &s.Column3, &s.Column4, &s.Column5};
  const int32_t defaults[] = {d.Column1, d.Column2, d.Column3, d.Column4, d.Column5};
  for (int i = 0; i < 5; ++i)
    *columns[i] = ini.ReadInteger(kPosition, "Column" + std::to_string(i + 1), defaults[i]);
  s.OptionTree = ini.ReadInteger(kPosition, "OptionTree", d.OptionTree);
  s.RuleList = ini.ReadInteger(kPosition, "RuleList", d.RuleList);
  // The info tab and its four column values live in the "Info" section, so their "Column" keys do
  // not clash with those of "Position".
  s.InfoTab = ini.ReadInteger(kInfo, "Tab", d.InfoTab);
  int32_t* info[] = {&s.InfoColumn1, &s.InfoColumn2, &s.InfoColumn3, &s.InfoColumn4};
  const int32_t infoDefaults[] = {d.InfoColumn1, d.InfoColumn2, d.InfoColumn3, d.InfoColumn4};
  for (int i = 0; i < 4; ++i)
    *info[i] = ini.ReadInteger(kInfo, "Column" + std::to_string(i + 1), infoDefaults[i]);
}

void WriteWindowState(TIniFile& ini, const TSettings& s) {
  ini.WriteInteger(kPosition, "Left", s.WindowLeft);
  ini.WriteInteger(kPosition, "Top", s.WindowTop);
  ini.WriteInteger(kPosition, "Width", s.WindowWidth);
  ini.WriteInteger(kPosition, "Height", s.WindowHeight);
  ini.WriteInteger(kPosition, "SortColumn", s.SortColumn);
  ini.WriteInteger(kPosition, "SortDirection", s.SortDirection);
  const int32_t columns[] = {s.Column1, s.Column2, s.Column3, s.Column4, s.Column5};
  for (int i = 0; i < 5; ++i) ini.WriteInteger(kPosition, "Column" + std::to_string(i + 1), columns[i]);
  ini.WriteInteger(kPosition, "OptionTree", s.OptionTree);
  ini.WriteInteger(kPosition, "RuleList", s.RuleList);
  ini.WriteInteger(kInfo, "Tab", s.InfoTab);
  const int32_t info[] = {s.InfoColumn1, s.InfoColumn2, s.InfoColumn3, s.InfoColumn4};
  for (int i = 0; i < 4; ++i) ini.WriteInteger(kInfo, "Column" + std::to_string(i + 1), info[i]);
}

void ClampToWorkArea(int& left, int& top, int width, int height, int areaWidth, int areaHeight) {
  // In a 1280x1024 work area with a 600x400 window, an unset position becomes left 680, top 624.
  if (left == kUnsetPosition) left = areaWidth - width;
  if (top == kUnsetPosition) top = areaHeight - height;
  // A position beyond the right or bottom edge also moves to that corner: left 2000 in the same
  // area becomes 680.
  if (left > areaWidth) left = areaWidth - width;
  if (top > areaHeight) top = areaHeight - height;
  // A window larger than the area gives a negative result, which is set to 0 so the top left stays
  // visible.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
}

void LoadWindowState(TPopMain& main) {
  TIniFile ini(SettingsFileName(main.Paths));
  TSettings& s = main.Settings;
  ReadWindowState(ini, s);
  int areaWidth = 0, areaHeight = 0;
  main.UI.WorkArea(areaWidth, areaHeight);
  ClampToWorkArea(s.WindowLeft, s.WindowTop, s.WindowWidth, s.WindowHeight, areaWidth, areaHeight);
  // The sort order is copied into Run; SaveWindowState copies it back from there before writing.
  main.Run.SortColumn = s.SortColumn;
  main.Run.SortDirection = s.SortDirection;
  main.UI.ApplyWindowState(s);
}

bool SaveWindowState(TPopMain& main) {
  TSettings& s = main.Settings;
  // The UI fills in the current geometry first, so the values written are the ones on screen.
  main.UI.GetWindowState(s);
  s.SortColumn = main.Run.SortColumn;
  s.SortDirection = main.Run.SortDirection;
  TIniFile ini(SettingsFileName(main.Paths));
  WriteWindowState(ini, s);
  return WriteOrShow(main, ini);
}

// Returns the first Exec value of the [Desktop Entry] group. Lines of other groups are skipped,
// and a key counts only when it is exactly "Exec" apart from blanks before '=', so "Exec[de]="
// does not match.
std::string DesktopExecCommand(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    // A carriage return left by CRLF line endings is removed before the line is compared.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // Any other group header ends the entry.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || line.rfind("Exec", 0) != 0) continue;
    size_t eq = line.find('=');
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (eq == std::string::npos || key != "Exec") continue;
    std::string exec = line.substr(eq + 1), out;
    for (size_t i = 0; i < exec.size(); ++i) {
      // A '%' that ends the line is kept as it is.
      if (exec[i] != '%' || i + 1 >= exec.size()) {
        out += exec[i];
        continue;
      }
      // "%%" gives one '%'; the character after any other '%' is skipped together with it.
      char code = exec[++i];
      if (code == '%') out += '%';
      // Every other field code (%f %F %u %U %i %c %k and the deprecated ones) is dropped.
    }
    // Blanks left where a field code stood.
    std::string clean;
    // Collapses runs of blanks and drops leading ones: "app %U --x" becomes "app  --x" once the
    // code is removed, then "app --x".
    for (char c : out)
      if (!(c == ' ' && (clean.empty() || clean.back() == ' '))) clean += c;
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean;
  }
  // When the file has no Exec key in [Desktop Entry], the command is empty.
  return "";
}

namespace {
// Output of a program started directly (no shell), or empty on any failure.
std::string RunForOutput(const std::vector<std::string>& argv) {
  // The pipe carries the child's standard output to the parent.
  int fds[2];
  if (::pipe(fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "";
  }
  // In the child, standard output is made the pipe's write end; execvp searches PATH, and exit
  // status 127 marks an exec that failed.
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its copy of the write end, so read reaches end of file when the child
  // closes its output; collection stops once 4096 bytes or more have arrived.
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0 && out.size() < 4096) out.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts; a signal, a failed exec (127) or any other status
  // gives an empty result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

// An unset or empty variable gives def.
std::string EnvOr(const char* name, const std::string& def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}
}  // namespace

std::string DefaultMailClient() {
  // xdg-mime prints the desktop file id of the mailto handler, followed by a line break that is
  // trimmed next.
  std::string id = RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/mailto"});
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  // The id becomes part of a path, so an id with '/' or with more than one line is rejected.
  if (id.empty() || id.find('/') != std::string::npos || id.find('\n') != std::string::npos) return "";
  std::string home = EnvOr("HOME", "");
  // The search follows the XDG base directory rules: the user data folder first, then each folder
  // of XDG_DATA_DIRS, with the standard defaults when a variable is unset or empty.
  std::vector<std::string> dirs{EnvOr("XDG_DATA_HOME", home + "/.local/share")};
  std::istringstream list(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  for (std::string d; std::getline(list, d, ':');)
    if (!d.empty()) dirs.push_back(d);
  // A desktop file id "vendor-app.desktop" may also live as "vendor/app.desktop".
  std::vector<std::string> names{id};
  // Each '-' gives one variant with only that dash replaced: "a-b-c.desktop" adds "a/b-c.desktop"
  // and "a-b/c.desktop".
  for (size_t p = id.find('-'); p != std::string::npos; p = id.find('-', p + 1)) {
    std::string n = id;
    n[p] = '/';
    names.push_back(n);
  }
  for (const std::string& d : dirs)
    for (const std::string& n : names) {
      std::string text;
      // The first file that can be read decides the result, even when it has no Exec line.
      if (ReadWholeFile(d + "/applications/" + n, text)) return DesktopExecCommand(text);
    }
  return "";
}
