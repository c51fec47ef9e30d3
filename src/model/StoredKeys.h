#pragma once
// The keys of the stored sections, one typed table for each: [Options], [MouseButtons]
// and [HotKeys] of the settings file (fields of TSettings), an account's "[Account<n>]"
// (TAccountItem) and a rule's "[Rule<k>]" of Rules.ini (TRuleItem). An entry names its
// key, how its value is written and the field that holds it; the tables list the keys in
// the order they are written. The stores read and write through these tables and the
// options pages take their keys from them, so every stored name is spelt once, here.
#include <cstdint>
#include <string>
#include <vector>

#include "model/AccountItem.h"
#include "model/RuleItem.h"
#include "model/Settings.h"

enum class TKeyKind {
  Bool,    // "1" or "0"
  Int,     // decimal
  Time,    // a time of day, "HH:MM:SS"
  Text,    // the text as it is
  Secret,  // a password: scrambled on disk, plain in the record
  Choice,  // an enumeration, written as its entry of Choices
};

template <class Record>
struct TStoredKey {
  const char* Name;
  TKeyKind Kind;
  bool Record::*Bool = nullptr;         // Bool
  int32_t Record::*Int = nullptr;       // Int, Time
  std::string Record::*Text = nullptr;  // Text, Secret
  // Choice: the texts in the order of the enumeration's values (read ignoring case; an
  // unknown text reads as the first) and the field as that value.
  std::vector<std::string> Choices;
  int (*GetChoice)(const Record&) = nullptr;
  void (*SetChoice)(Record&, int) = nullptr;
  // The key is written only while its text is not empty, and removed otherwise.
  bool OmitEmpty = false;
};

template <class Record>
struct TStoredSection {
  // The section's name ("Options"), or the prefix of the numbered sections ("Account").
  std::string Name;
  std::vector<TStoredKey<Record>> Keys;
  // The value of every key that is missing or unreadable.
  Record Defaults;
};

// The keys of [Options] that count the numbered sections: the account sections of the
// settings file, and the rule sections of Rules.ini (there under [Options] as well).
inline constexpr const char* NumAccountsKey = "NumAccounts";
inline constexpr const char* NumRulesKey = "NumRules";

// [Options] without "NumAccounts" (AccountStore) and "NumRules" (RuleStore) and with
// the two options whose missing key reads from the desktop: "Program" (the desktop's mail
// client) and "Sound" (the shipped new-mail sound); SettingsStore fills those in.
const TStoredSection<TSettings>& OptionKeys();
const TStoredSection<TSettings>& MouseButtonKeys();
const TStoredSection<TSettings>& HotKeyKeys();
// "[Account<n>]". "host:port" in the stored "Server" gives the port (AccountStore).
const TStoredSection<TAccountItem>& AccountKeys();
// "[Rule<k>]" of Rules.ini. Rules kept in the settings file by the first versions store
// their flags as "Yes"/"No" (RuleStore reads those).
const TStoredSection<TRuleItem>& RuleKeys();

// The entry of the settings tables (options, mouse buttons, hot keys) that holds field,
// with its section's name; nullptr for a field no key holds.
const TStoredKey<TSettings>* FindSettingsKey(bool TSettings::*field, std::string* section = nullptr);
const TStoredKey<TSettings>* FindSettingsKey(int32_t TSettings::*field, std::string* section = nullptr);
const TStoredKey<TSettings>* FindSettingsKey(std::string TSettings::*field, std::string* section = nullptr);
