/*
 * Keeps the rules on disk. Each rule is an INI section named after the rule table plus its number,
 * counted from 1, and is read and written through the shared key table. The count is kept under
 * NumRulesKey in the options section. Loading picks the rules file when it exists, or else the
 * settings file, where flags are "Yes"/"No" texts. SaveRules writes the rules file and, when that
 * file did not exist before, removes the legacy sections and count from the settings file once the
 * write has succeeded. ImportRules appends rules from any INI file without writing anything.
 */
#include "store/RuleStore.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "state/PopMain.h"
#include "store/SettingsFile.h"

namespace {
// Rule k's section is the table name followed by k in decimal, so rule 3 is that name plus "3".
std::string RuleSection(int k) { return RuleKeys().Name + std::to_string(k); }

// A legacy flag: true only for the exact text "Yes".
bool LegacyFlag(const TIniFile& ini, const std::string& section, const char* key) {
  // A missing key reads as "No"; because the comparison is exact, "yes" and "YES" are false as
  // well.
  return ini.ReadString(section, key, "No") == "Yes";
}

// Returns false so that callers can end with return ShowError(...).
bool ShowError(TPopMain& main, const std::string& error) {
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}

// Rule counts beyond this are a damaged file, not rules.
constexpr int kMaxRules = 100000;

int ReadCount(const TIniFile& ini) {
  int n = ini.ReadInteger(OptionKeys().Name, NumRulesKey, 0);
  // Negative counts become 0 and larger ones are cut to kMaxRules, so a loop from 1 to the result
  // runs at most 100000 times.
  return n < 0 ? 0 : std::min(n, kMaxRules);
}
}  // namespace

namespace {
// Asking for a name that is not a Choice key of the rule table throws std::logic_error instead of
// reading a wrong key.
const TStoredKey<TRuleItem>& ChoiceKey(const char* name) {
  for (const TStoredKey<TRuleItem>& k : RuleKeys().Keys)
    if (k.Kind == TKeyKind::Choice && std::string(k.Name) == name) return k;
  throw std::logic_error(std::string("no rule key ") + name);
}

std::string ChoiceText(const char* key, int value) {
  const std::vector<std::string>& texts = ChoiceKey(key).Choices;
  // Values outside the list fall back to the first text: both -1 and a value equal to the list
  // size give texts[0].
  return value >= 0 && value < static_cast<int>(texts.size()) ? texts[value] : texts[0];
}

int ChoiceFromText(const char* key, const std::string& text) {
  const std::vector<std::string>& texts = ChoiceKey(key).Choices;
  for (size_t i = 0; i < texts.size(); ++i)
    if (SameText(text, texts[i])) return static_cast<int>(i);
  // Text that matches nothing maps to 0, the index ChoiceText also uses for unknown values.
  return 0;
}
}  // namespace

std::string RuleAreaText(int area) { return ChoiceText("Area", area); }
int RuleAreaFromText(const std::string& text) { return ChoiceFromText("Area", text); }
std::string RuleCompareText(int compare) { return ChoiceText("Func", compare); }
int RuleCompareFromText(const std::string& text) { return ChoiceFromText("Func", text); }

std::string RulesFileName(const TPopMain& main) {
  return main.Paths.RulesFileName.empty() ? main.Paths.DataFolder + "Rules.ini" : main.Paths.RulesFileName;
}

void ReadRuleSection(const TIniFile& ini, int k, bool legacy, TRuleItem& r) {
  const std::string s = RuleSection(k);
  ReadStoredKeys(ini, s, RuleKeys(), r);
  // ReadStoredKeys has already run for legacy sections; the "Yes"/"No" flags then overwrite the
  // values it read for these fields.
  if (legacy) {
    r.Enabled = LegacyFlag(ini, s, "Enabled");
    r.NewOnly = LegacyFlag(ini, s, "New");
    r.Delete = LegacyFlag(ini, s, "Delete");
    r.Ignore = LegacyFlag(ini, s, "Ignore");
    r.Important = LegacyFlag(ini, s, "Important");
    // Flags the legacy form did not have.
    r.Spam = false;
    r.Protect = false;
    r.Log = true;
  }
}

void WriteRuleSection(TIniFile& ini, int k, const TRuleItem& r) {
  WriteStoredKeys(ini, RuleSection(k), RuleKeys(), r);
}

void LoadRules(TPopMain& main) {
  // Without a rules file, the rules are taken from the settings file in the legacy form.
  bool legacy = !FileExists(RulesFileName(main.Paths));
  TIniFile ini(legacy ? SettingsFileName(main.Paths) : RulesFileName(main.Paths));
  main.Rules.Clear();
  for (int k = 1; k <= main.Rules.Count(); ++k) ReadRuleSection(ini, k, legacy, main.Rules.Add());
  main.Changed(legacy && main.Rules.Count() > 0
                   ? TStateChange::RulesUnsaved
                   : TStateChange::RulesSaved);  // rules to move into their own file
}

bool SaveRules(TPopMain& main) {
  // migrate must be taken before the write, because after it the rules file exists.
  bool migrate = !FileExists(RulesFileName(main.Paths));
  TIniFile rules(RulesFileName(main.Paths));
  int count = std::min(main.Rules.Count(), main.Rules.Count());
  rules.WriteInteger(OptionKeys().Name, NumRulesKey, count);
  for (int k = 1; k <= count; ++k) WriteRuleSection(rules, k, main.Rules.Items(k - 1));
  std::string error;
  if (!rules.UpdateFile(true, &error)) return ShowError(main, error);
  // The legacy rules leave the settings file only once they are safe in "Rules.ini".
  if (migrate) {
    TIniFile settings(SettingsFileName(main.Paths));
    // The settings file is rewritten only when it still holds a legacy count or a first rule
    // section.
    if (settings.ValueExists(OptionKeys().Name, NumRulesKey) || settings.SectionExists(RuleSection(1))) {
      int old = ReadCount(settings);
      // The erase is bounded by the old count, which ReadCount caps, so a damaged count erases at
      // most kMaxRules sections.
      for (int k = 1; k <= old; ++k) settings.EraseSection(RuleSection(k));
      settings.DeleteKey(OptionKeys().Name, NumRulesKey);
      if (!settings.UpdateFile(true, &error)) return ShowError(main, error);
    }
  }
  // Reached only after every write needed has succeeded.
  main.Changed(TStateChange::RulesSaved);
  return true;
}

int ImportRules(TPopMain& main, const std::string& path) {
  TIniFile ini(path);
  int count = ReadCount(ini);
  int added = 0;
  // With NumRules 3 and only sections 1 and 3 present, two rules are appended.
  for (int k = 1; k <= count; ++k) {
    // A section the count promises but the file lacks is no rule: it is not made up.
    if (!ini.SectionExists(RuleSection(k))) continue;
    // Imported rules are always read in the current form, never as legacy "Yes"/"No" flags.
    ReadRuleSection(ini, k, false, main.Rules.Add());
    ++added;
  }
  // When no section was found, nothing is marked unsaved.
  if (added > 0) main.Changed(TStateChange::RulesUnsaved);
  return added;
}
