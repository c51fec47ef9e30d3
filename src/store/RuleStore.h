#pragma once
// Rules on disk: "Rules.ini" in the data folder, the legacy rules kept in the settings
// file by older versions (moved out at the first save), and importing rules.
#include <string>

class TIniFile;
class TPopMain;
struct TPaths;
struct TRuleItem;

// Reads the rules from "Rules.ini", or from the settings file when there is none (legacy
// form); the rules page is then rebuilt (Save enabled for legacy rules).
void LoadRules(TPopMain& main);
// Writes Rules to "Rules.ini" in one rewrite, then, the first time, removes the legacy
// rules from the settings file. false when a file could not be written (shown).
bool SaveRules(TPopMain& main);
// Appends the rules of the INI file path; returns how many were added. Sections that
// "NumRules" counts but the file lacks are skipped. Nothing is written.
int ImportRules(TPopMain& main, const std::string& path);

// Rule k (from 1) of an INI file, in the current form or the legacy "Yes"/"No" form.
void ReadRuleSection(const TIniFile& ini, int k, bool legacy, TRuleItem& rule);
void WriteRuleSection(TIniFile& ini, int k, const TRuleItem& rule);

// Area and comparison texts ("From (address)", "NOT Contains"); reading ignores case and
// gives 0 for anything else.
std::string RuleAreaText(int area);
int RuleAreaFromText(const std::string& text);
std::string RuleCompareText(int compare);
int RuleCompareFromText(const std::string& text);

// "Rules.ini" in the data folder (FRulesFileName when set).
std::string RulesFileName(const TPaths& paths);
