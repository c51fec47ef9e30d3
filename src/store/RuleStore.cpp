#include "store/RuleStore.h"

#include <algorithm>

#include "state/PopMain.h"
#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "store/SettingsStore.h"

namespace {
const char* const kAreas[] = {"Header", "From", "Subject", "To", "CC", "From (name)", "From (address)", "Body"};
const char* const kCompares[] = {"Contains", "Equals", "Wildcard", "Empty", "NOT Contains"};

std::string RuleSection(int k) { return "Rule" + std::to_string(k); }

// A legacy flag: true only for the exact text "Yes".
bool LegacyFlag(const TIniFile& ini, const std::string& section, const char* key) {
  return ini.ReadString(section, key, "No") == "Yes";
}

bool ShowError(TPopMain& main, const std::string& error) {
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}

// Rule counts beyond this are a damaged file, not rules.
constexpr int kMaxRules = 100000;

int ReadCount(const TIniFile& ini) {
  int n = ini.ReadInteger("Options", "NumRules", 0);
  return n < 0 ? 0 : std::min(n, kMaxRules);
}
}  // namespace

std::string RuleAreaText(int area) { return area >= 0 && area < 8 ? kAreas[area] : kAreas[0]; }

int RuleAreaFromText(const std::string& text) {
  for (int i = 0; i < 8; ++i)
    if (SameText(text, kAreas[i])) return i;
  return 0;
}

std::string RuleCompareText(int compare) { return compare >= 0 && compare < 5 ? kCompares[compare] : kCompares[0]; }

int RuleCompareFromText(const std::string& text) {
  for (int i = 0; i < 5; ++i)
    if (SameText(text, kCompares[i])) return i;
  return 0;
}

std::string RulesFileName(const TPopMain& main) {
  return main.FRulesFileName.empty() ? main.FDataFolder + "Rules.ini" : main.FRulesFileName;
}

void ReadRuleSection(const TIniFile& ini, int k, bool legacy, TRuleItem& r) {
  const std::string s = RuleSection(k);
  r.Name = ini.ReadString(s, "Name", "NoName");
  r.Account = ini.ReadInteger(s, "Account", 0);
  r.Area = static_cast<RuleArea>(RuleAreaFromText(ini.ReadString(s, "Area", "Header")));
  r.Compare = static_cast<RuleCompare>(RuleCompareFromText(ini.ReadString(s, "Func", "Contains")));
  r.Text = ini.ReadString(s, "Text", "");
  r.Wav = ini.ReadString(s, "Wav", "");
  r.EXE = ini.ReadString(s, "EXE", "");
  if (legacy) {
    r.Enabled = LegacyFlag(ini, s, "Enabled");
    r.NewOnly = LegacyFlag(ini, s, "New");
    r.Delete = LegacyFlag(ini, s, "Delete");
    r.Ignore = LegacyFlag(ini, s, "Ignore");
    r.Important = LegacyFlag(ini, s, "Important");
    r.Spam = false;
    r.Protect = false;
    r.Log = true;
  } else {
    r.Enabled = ini.ReadBool(s, "Enabled", false);
    r.NewOnly = ini.ReadBool(s, "New", false);
    r.Delete = ini.ReadBool(s, "Delete", false);
    r.Ignore = ini.ReadBool(s, "Ignore", false);
    r.Important = ini.ReadBool(s, "Important", false);
    r.Spam = ini.ReadBool(s, "Spam", false);
    r.Protect = ini.ReadBool(s, "Protect", false);
    r.Log = ini.ReadBool(s, "Log", true);
  }
}

void WriteRuleSection(TIniFile& ini, int k, const TRuleItem& r) {
  const std::string s = RuleSection(k);
  ini.WriteString(s, "Name", r.Name);
  ini.WriteBool(s, "Enabled", r.Enabled);
  ini.WriteBool(s, "New", r.NewOnly);
  ini.WriteInteger(s, "Account", r.Account);
  ini.WriteString(s, "Area", RuleAreaText(static_cast<int>(r.Area)));
  ini.WriteString(s, "Func", RuleCompareText(static_cast<int>(r.Compare)));
  ini.WriteString(s, "Text", r.Text);
  ini.WriteString(s, "Wav", r.Wav);
  ini.WriteBool(s, "Delete", r.Delete);
  ini.WriteBool(s, "Ignore", r.Ignore);
  ini.WriteString(s, "EXE", r.EXE);
  ini.WriteBool(s, "Important", r.Important);
  ini.WriteBool(s, "Spam", r.Spam);
  ini.WriteBool(s, "Protect", r.Protect);
  ini.WriteBool(s, "Log", r.Log);
}

void LoadRules(TPopMain& main) {
  bool legacy = !FileExists(RulesFileName(main));
  TIniFile ini(legacy ? SettingsFileName(main) : RulesFileName(main));
  main.Rules.Clear();
  main.NumRules = ReadCount(ini);
  for (int k = 1; k <= main.NumRules; ++k) ReadRuleSection(ini, k, legacy, main.Rules.Add());
  main.Changed(legacy && main.NumRules > 0 ? TStateChange::RulesUnsaved : TStateChange::RulesSaved);  // rules to move into their own file
}

bool SaveRules(TPopMain& main) {
  bool migrate = !FileExists(RulesFileName(main));
  TIniFile rules(RulesFileName(main));
  int count = std::min(main.NumRules, main.Rules.Count());
  rules.WriteInteger("Options", "NumRules", count);
  for (int k = 1; k <= count; ++k) WriteRuleSection(rules, k, main.Rules.Items(k - 1));
  std::string error;
  if (!rules.UpdateFile(true, &error)) return ShowError(main, error);
  // The legacy rules leave the settings file only once they are safe in "Rules.ini".
  if (migrate) {
    TIniFile settings(SettingsFileName(main));
    if (settings.ValueExists("Options", "NumRules") || settings.SectionExists("Rule1")) {
      int old = ReadCount(settings);
      for (int k = 1; k <= old; ++k) settings.EraseSection(RuleSection(k));
      settings.DeleteKey("Options", "NumRules");
      if (!settings.UpdateFile(true, &error)) return ShowError(main, error);
    }
  }
  main.Changed(TStateChange::RulesSaved);
  return true;
}

int ImportRules(TPopMain& main, const std::string& path) {
  TIniFile ini(path);
  int count = ReadCount(ini);
  int added = 0;
  for (int k = 1; k <= count; ++k) {
    // A section the count promises but the file lacks is no rule: it is not made up.
    if (!ini.SectionExists(RuleSection(k))) continue;
    ReadRuleSection(ini, k, false, main.Rules.Add());
    ++added;
  }
  main.NumRules = main.Rules.Count();
  if (added > 0) main.Changed(TStateChange::RulesUnsaved);
  return added;
}
