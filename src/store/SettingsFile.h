#pragma once
// What the stores of the settings file share: its name, the scrambled form of the
// passwords it keeps, the account count, and reading and writing a section through its
// key table (model/StoredKeys.h).
#include <string>

#include "base/IniFile.h"
#include "base/TextUtils.h"
#include "model/StoredKeys.h"

class TPopMain;
struct TPaths;

// The settings file's name: FIniFileName, or IniFileBaseName ("Tarnwell 1.0.ini") in the data folder.
std::string SettingsFileName(const TPaths& paths);

// Stored form of a password: "<" + base64 of the keyed scramble + ">".
std::string ScramblePassword(const std::string& password);
// The password of a stored form: the current "<...>" form or the legacy form.
std::string UnscramblePassword(const std::string& stored);

// "NumAccounts" of the settings file, capped at the number of its "[Account<n>]"
// sections with n from 1 to that count: a damaged or hostile count must not make loading
// run for ever.
int ReadAccountCount(const TIniFile& ini);

// Reads every key of table from section into record; a missing or unreadable key gives
// the table's default.
template <class Record>
void ReadStoredKeys(const TIniFile& ini, const std::string& section, const TStoredSection<Record>& table,
                    Record& record) {
  const Record& d = table.Defaults;
  for (const TStoredKey<Record>& k : table.Keys) {
    switch (k.Kind) {
      case TKeyKind::Bool: record.*k.Bool = ini.ReadBool(section, k.Name, d.*k.Bool); break;
      case TKeyKind::Int: record.*k.Int = ini.ReadInteger(section, k.Name, d.*k.Int); break;
      case TKeyKind::Time: record.*k.Int = ini.ReadTime(section, k.Name, d.*k.Int); break;
      case TKeyKind::Text: record.*k.Text = ini.ReadString(section, k.Name, d.*k.Text); break;
      case TKeyKind::Secret: record.*k.Text = UnscramblePassword(ini.ReadString(section, k.Name, "")); break;
      case TKeyKind::Choice: {
        const std::string text = ini.ReadString(section, k.Name, k.Choices[k.GetChoice(d)]);
        int value = 0;
        for (size_t i = 0; i < k.Choices.size(); ++i)
          if (SameText(text, k.Choices[i])) {
            value = static_cast<int>(i);
            break;
          }
        k.SetChoice(record, value);
        break;
      }
    }
  }
}

// Writes every key of table into section, in the table's order.
template <class Record>
void WriteStoredKeys(TIniFile& ini, const std::string& section, const TStoredSection<Record>& table,
                     const Record& record) {
  for (const TStoredKey<Record>& k : table.Keys) {
    switch (k.Kind) {
      case TKeyKind::Bool: ini.WriteBool(section, k.Name, record.*k.Bool); break;
      case TKeyKind::Int: ini.WriteInteger(section, k.Name, record.*k.Int); break;
      case TKeyKind::Time: ini.WriteTime(section, k.Name, record.*k.Int); break;
      case TKeyKind::Text:
        if (k.OmitEmpty && (record.*k.Text).empty())
          ini.DeleteKey(section, k.Name);
        else
          ini.WriteString(section, k.Name, record.*k.Text);
        break;
      case TKeyKind::Secret: ini.WriteString(section, k.Name, ScramblePassword(record.*k.Text)); break;
      case TKeyKind::Choice: {
        const int value = k.GetChoice(record);
        const bool known = value >= 0 && value < static_cast<int>(k.Choices.size());
        ini.WriteString(section, k.Name, k.Choices[known ? value : 0]);
        break;
      }
    }
  }
}
