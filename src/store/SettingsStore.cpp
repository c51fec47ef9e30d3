#include "store/SettingsStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "model/Language.h"
#include "platform/Folders.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/AutostartOption.h"
#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "model/Settings.h"
#include "mail/Plugin.h"
#include "store/Plugins.h"

namespace {
const char kOptions[] = "Options";
const char kMouse[] = "MouseButtons";
const char kHotKeys[] = "HotKeys";
const char kLanguages[] = "Languages";
const char kPosition[] = "Position";
const char kInfo[] = "Info";

// The option keys in the order they are written: one table for reading and writing.
struct TOptionKey {
  const char* Key;
  enum { Bool, Int, Text, Time, Secret } Kind;
  void* (*Field)(TSettings&);
};
#define OPT(name, kind) {#name, TOptionKey::kind, [](TSettings& s) -> void* { return &s.name; }}
const TOptionKey kOptionKeys[] = {
    OPT(Interval, Int), OPT(TimerAccount, Bool), OPT(Program, Text), OPT(Sound, Text),
    OPT(ShowSplash, Bool), OPT(AutoUpdate, Bool), OPT(CheckStartup, Bool), OPT(Minimized, Bool),
    OPT(AnimatedTray, Bool), OPT(ResetTray, Bool), OPT(RotateIcon, Bool), OPT(ShowForm, Bool),
    OPT(Balloon, Bool), OPT(FirstWait, Int), OPT(TimeOut, Int), OPT(QuickCheck, Bool),
    OPT(CheckWhileMinimized, Bool), OPT(IgnoreRetrieveErrors, Bool), OPT(CheckOnline, Bool),
    OPT(TopLines, Int), OPT(GetBody, Bool), OPT(GetBodyLines, Int), OPT(GetBodySize, Int),
    OPT(CheckingIcon, Int), OPT(ShowViewed, Bool), OPT(CloseMinimize, Bool), OPT(MinimizeTray, Bool),
    OPT(NoError, Bool), OPT(MultilineAccounts, Bool), OPT(DeleteConfirm, Bool), OPT(OnTop, Bool),
    OPT(AdvInfo, Bool), OPT(AdvInfoDelay, Int), OPT(HideViewed, Bool), OPT(DoubleClickDelay, Bool),
    OPT(UseMAPI, Bool), OPT(LogRules, Bool), OPT(SafeDelete, Bool), OPT(RememberViewed, Bool),
    OPT(BlackListSpam, Bool), OPT(DontCheckTimes, Bool), OPT(DontCheckStart, Time),
    OPT(DontCheckEnd, Time), OPT(PasswordProtect, Bool), OPT(Password, Secret), OPT(SharedListHost, Text),
};
const TOptionKey kMouseKeys[] = {
    OPT(Left, Int), OPT(Right, Int), OPT(Middle, Int), OPT(Double, Int),
    OPT(ShiftLeft, Int), OPT(ShiftRight, Int), OPT(ShiftMiddle, Int),
};
const TOptionKey kHotKeyKeys[] = {
    OPT(HotKeyAction1, Int), OPT(HotKeyAction2, Int), OPT(HotKeyAction3, Int), OPT(HotKeyAction4, Int),
    OPT(HotKey1, Int), OPT(HotKey2, Int), OPT(HotKey3, Int), OPT(HotKey4, Int),
};
#undef OPT

template <size_t N>
void ReadKeys(const TIniFile& ini, const char* section, const TOptionKey (&keys)[N], TSettings& s) {
  TSettings d;  // the defaults
  for (const TOptionKey& k : keys) {
    void* f = k.Field(s);
    void* def = k.Field(d);
    switch (k.Kind) {
      case TOptionKey::Bool: *static_cast<bool*>(f) = ini.ReadBool(section, k.Key, *static_cast<bool*>(def)); break;
      case TOptionKey::Int: *static_cast<int32_t*>(f) = ini.ReadInteger(section, k.Key, *static_cast<int32_t*>(def)); break;
      case TOptionKey::Time: *static_cast<int32_t*>(f) = ini.ReadTime(section, k.Key, *static_cast<int32_t*>(def)); break;
      case TOptionKey::Text: *static_cast<std::string*>(f) = ini.ReadString(section, k.Key, *static_cast<std::string*>(def)); break;
      case TOptionKey::Secret: *static_cast<std::string*>(f) = UnscramblePassword(ini.ReadString(section, k.Key, "")); break;
    }
  }
}

template <size_t N>
void WriteKeys(TIniFile& ini, const char* section, const TOptionKey (&keys)[N], const TSettings& cs) {
  TSettings& s = const_cast<TSettings&>(cs);
  for (const TOptionKey& k : keys) {
    void* f = k.Field(s);
    switch (k.Kind) {
      case TOptionKey::Bool: ini.WriteBool(section, k.Key, *static_cast<bool*>(f)); break;
      case TOptionKey::Int: ini.WriteInteger(section, k.Key, *static_cast<int32_t*>(f)); break;
      case TOptionKey::Time: ini.WriteTime(section, k.Key, *static_cast<int32_t*>(f)); break;
      case TOptionKey::Text: ini.WriteString(section, k.Key, *static_cast<std::string*>(f)); break;
      case TOptionKey::Secret: ini.WriteString(section, k.Key, ScramblePassword(*static_cast<std::string*>(f))); break;
    }
  }
}

void ReadLanguages(const TIniFile& ini, TSettings& s) {
  s.Languages = {"English"};
  int count = ini.ReadInteger(kLanguages, "Count", 0);
  for (int n = 1; n <= count && n <= 1000; ++n)
    s.Languages.push_back(ini.ReadString(kLanguages, "Language" + std::to_string(n), ""));
  s.ActiveLanguage = ini.ReadInteger(kLanguages, "Active", 0);
  // An index beyond the list (a hand-edited file) would name no language.
  if (s.ActiveLanguage < 0 || s.ActiveLanguage >= static_cast<int>(s.Languages.size())) s.ActiveLanguage = 0;
}

void WriteLanguages(TIniFile& ini, const TSettings& s) {
  ini.WriteInteger(kLanguages, "Active", s.ActiveLanguage);
  ini.WriteInteger(kLanguages, "Count", static_cast<int32_t>(s.Languages.size()) - 1);
  for (size_t n = 1; n < s.Languages.size(); ++n)
    ini.WriteString(kLanguages, "Language" + std::to_string(n), Untranslate(s.Languages[n]));
}

bool WriteOrShow(TPopMain& main, const TIniFile& ini) {
  std::string error;
  if (ini.UpdateFile(true, &error)) return true;
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}
}  // namespace

std::string SettingsFileName(const TPopMain& main) {
  return main.FIniFileName.empty() ? main.FDataFolder + IniFileBaseName : main.FIniFileName;
}

void ReadOptions(const TIniFile& ini, TSettings& s, const std::string& programFolder, bool mailClient) {
  ReadKeys(ini, kOptions, kOptionKeys, s);
  if (mailClient && !ini.ValueExists(kOptions, "Program")) s.Program = DefaultMailClient();
  if (!ini.ValueExists(kOptions, "Sound")) {
    std::string wav = programFolder + NewMailSoundBaseName;
    s.Sound = FileExists(wav) ? wav : "";
  }
  ReadKeys(ini, kMouse, kMouseKeys, s);
  ReadKeys(ini, kHotKeys, kHotKeyKeys, s);
  ReadLanguages(ini, s);
}

void WriteOptions(TIniFile& ini, const TSettings& s) {
  WriteKeys(ini, kOptions, kOptionKeys, s);
  WriteKeys(ini, kMouse, kMouseKeys, s);
  WriteKeys(ini, kHotKeys, kHotKeyKeys, s);
  WriteLanguages(ini, s);
}

void LoadOptions(TPopMain& main, bool mailClient) {
  TIniFile ini(SettingsFileName(main));
  // Shipped files (the default sound, the languages) lie beside the executable.
  const std::string& install = main.FInstallFolder.empty() ? main.FProgramFolder : main.FInstallFolder;
  if (!main.FInstallFolder.empty()) main.Lang.Folder = LanguagesFolder(main.FInstallFolder);
  ReadOptions(ini, main.Settings, install, mailClient);
  LoadAutostartOption(main);
  if (ini.ReadInteger(kLanguages, "Count", 0) == 0) ScanLanguages();
  LoadPlugins(main, ini);
  main.NumAccounts = ReadAccountCount(ini);
  main.FFirstRun = main.NumAccounts == 0;
  main.Changed(TStateChange::OptionsLoaded);
}

bool SaveOptions(TPopMain& main) {
  TIniFile ini(SettingsFileName(main));
  WriteOptions(ini, main.Settings);
  SavePlugins(main, ini);
  if (!WriteOrShow(main, ini)) return false;
  SaveAutostartOption(main);
  main.Changed(TStateChange::OptionsSaved);
  return true;
}

void ReadWindowState(const TIniFile& ini, TSettings& s) {
  const TSettings d;
  s.WindowWidth = ini.ReadInteger(kPosition, "Width", d.WindowWidth);
  s.WindowHeight = ini.ReadInteger(kPosition, "Height", d.WindowHeight);
  s.WindowLeft = ini.ReadInteger(kPosition, "Left", kUnsetPosition);
  s.WindowTop = ini.ReadInteger(kPosition, "Top", kUnsetPosition);
  s.SortColumn = ini.ReadInteger(kPosition, "SortColumn", d.SortColumn);
  s.SortDirection = ini.ReadInteger(kPosition, "SortDirection", d.SortDirection);
  int32_t* columns[] = {&s.Column1, &s.Column2, &s.Column3, &s.Column4, &s.Column5};
  const int32_t defaults[] = {d.Column1, d.Column2, d.Column3, d.Column4, d.Column5};
  for (int i = 0; i < 5; ++i) *columns[i] = ini.ReadInteger(kPosition, "Column" + std::to_string(i + 1), defaults[i]);
  s.OptionTree = ini.ReadInteger(kPosition, "OptionTree", d.OptionTree);
  s.RuleList = ini.ReadInteger(kPosition, "RuleList", d.RuleList);
  s.InfoTab = ini.ReadInteger(kInfo, "Tab", d.InfoTab);
  int32_t* info[] = {&s.InfoColumn1, &s.InfoColumn2, &s.InfoColumn3, &s.InfoColumn4};
  const int32_t infoDefaults[] = {d.InfoColumn1, d.InfoColumn2, d.InfoColumn3, d.InfoColumn4};
  for (int i = 0; i < 4; ++i) *info[i] = ini.ReadInteger(kInfo, "Column" + std::to_string(i + 1), infoDefaults[i]);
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
  if (left == kUnsetPosition) left = areaWidth - width;
  if (top == kUnsetPosition) top = areaHeight - height;
  if (left > areaWidth) left = areaWidth - width;
  if (top > areaHeight) top = areaHeight - height;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
}

void LoadWindowState(TPopMain& main) {
  TIniFile ini(SettingsFileName(main));
  TSettings& s = main.Settings;
  ReadWindowState(ini, s);
  int areaWidth = 0, areaHeight = 0;
  main.UI.WorkArea(areaWidth, areaHeight);
  ClampToWorkArea(s.WindowLeft, s.WindowTop, s.WindowWidth, s.WindowHeight, areaWidth, areaHeight);
  main.SortColumn = s.SortColumn;
  main.SortDirection = s.SortDirection;
  main.UI.ApplyWindowState(s);
}

bool SaveWindowState(TPopMain& main) {
  TSettings& s = main.Settings;
  main.UI.GetWindowState(s);
  s.SortColumn = main.SortColumn;
  s.SortDirection = main.SortDirection;
  TIniFile ini(SettingsFileName(main));
  WriteWindowState(ini, s);
  return WriteOrShow(main, ini);
}

std::string DesktopExecCommand(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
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
      if (exec[i] != '%' || i + 1 >= exec.size()) {
        out += exec[i];
        continue;
      }
      char code = exec[++i];
      if (code == '%') out += '%';
      // Every other field code (%f %F %u %U %i %c %k and the deprecated ones) is dropped.
    }
    // Blanks left where a field code stood.
    std::string clean;
    for (char c : out)
      if (!(c == ' ' && (clean.empty() || clean.back() == ' '))) clean += c;
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean;
  }
  return "";
}

namespace {
// Output of a program started directly (no shell), or empty on any failure.
std::string RunForOutput(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "";
  }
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
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0 && out.size() < 4096) out.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

std::string EnvOr(const char* name, const std::string& def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}
}  // namespace

std::string DefaultMailClient() {
  std::string id = RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/mailto"});
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  if (id.empty() || id.find('/') != std::string::npos || id.find('\n') != std::string::npos) return "";
  std::string home = EnvOr("HOME", "");
  std::vector<std::string> dirs{EnvOr("XDG_DATA_HOME", home + "/.local/share")};
  std::istringstream list(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  for (std::string d; std::getline(list, d, ':');)
    if (!d.empty()) dirs.push_back(d);
  // A desktop file id "vendor-app.desktop" may also live as "vendor/app.desktop".
  std::vector<std::string> names{id};
  for (size_t p = id.find('-'); p != std::string::npos; p = id.find('-', p + 1)) {
    std::string n = id;
    n[p] = '/';
    names.push_back(n);
  }
  for (const std::string& d : dirs)
    for (const std::string& n : names) {
      std::string text;
      if (ReadWholeFile(d + "/applications/" + n, text)) return DesktopExecCommand(text);
    }
  return "";
}
