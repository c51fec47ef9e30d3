/*
 * Reads and writes account data: the settings sections, passwords, viewed-id files and junk lists.
 * LoadStoredAccounts clears the collection and rebuilds it. For each account it reads the section
 * and password, gives the account fresh ViewedIds and Mail, reads the viewed ids and binds a
 * protocol row, so ProtocolList must be filled first. SaveAccount writes one section, the password
 * and the account count in a single file update. SaveJunkList merges the disk file with the list
 * in memory under a lock. JunkOnDisk serves as the last known file contents, so entries added or
 * removed by another program survive. The colour functions map colour values to text and back.
 */
#include "store/AccountStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

#include "base/FileLayer.h"
#include "base/IniFile.h"
#include "base/TextUtils.h"
#include "mail/PluginProtocol.h"
#include "model/Settings.h"
#include "state/PopMain.h"
#include "store/DataLock.h"
#include "store/PasswordStore.h"
#include "store/SettingsFile.h"

namespace {
struct TColorName {
  const char* Name;
  uint32_t Value;
};
const TColorName kColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

// This builds the name AccountKeys().Name followed by n. EraseAccountSection builds the same name.
std::string AccountSection(int n) { return AccountKeys().Name + std::to_string(n); }

// It always returns false, so callers can write "return ShowSaveError(...)".
bool ShowSaveError(TPopMain& main, const std::string& error) {
  main.UI.ShowMessageDlg(error, TMsgDlgType::Error, mbOK);
  return false;
}
}  // namespace

std::string ColorToAccountText(uint32_t color) {
  // The table has no entry for 0x00F900. It is saved as "clLime" and so reads back as that entry's
  // value, 0x00FF00.
  if (color == 0x00F900) return "clLime";
  for (const TColorName& c : kColors)
    if (c.Value == color) return c.Name;
  char buf[16];
  // Any value not in the table becomes "$" plus eight uppercase hex digits; for example, 0x123456
  // becomes "$00123456".
  std::snprintf(buf, sizeof buf, "$%08X", color);
  return buf;
}

uint32_t AccountTextToColor(const std::string& text, uint32_t def) {
  for (const TColorName& c : kColors)
    if (SameText(c.Name, text)) return c.Value;
  int32_t v;
  // Text that is not a table name and fails ParseInteger yields def. A parsed signed value is cast
  // to uint32_t.
  return TIniFile::ParseInteger(text, v) ? static_cast<uint32_t>(v) : def;
}

std::string CleanFileName(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos) out += c;
  return out;
}

void ReadAccountSection(const TIniFile& ini, int n, TAccountItem& a) {
  ReadStoredKeys(ini, AccountSection(n), AccountKeys(), a);
  // "host:port" or "[address]:port" in the server field gives the port; a bare IPv6
  // address stays whole.
  const TServerField field = SplitServerField(a.Server);
  // An invalid port falls back to the default port. A field without a port leaves the port read
  // from its own key.
  if (field.HasPort) a.Port = field.PortValid ? field.Port : AccountKeys().Defaults.Port;
  a.Server = field.Host;
}

void WriteAccountSection(TIniFile& ini, int n, const TAccountItem& a) {
  WriteStoredKeys(ini, AccountSection(n), AccountKeys(), a);
}

void LoadAccount(TPopMain& main, int n) {
  TIniFile ini(SettingsFileName(main.Paths));
  TAccountItem& a = main.Account(n);
  ReadAccountSection(ini, n, a);
  LoadAccountPassword(ini, AccountSection(n), a);
  // New containers replace the old ones, so a reload never keeps the previous messages or ids.
  a.ViewedIds = std::make_shared<TViewedIds>();
  a.Mail = std::make_shared<TMailItems>();
  LoadViewedIds(main, n);
  // BindProtocol needs ProtocolList to be filled first, which the constructor does with its
  // built-in rows.
  BindProtocol(main, n);
}

void LoadStoredAccounts(TPopMain& main) {
  // The count is read from the file before Clear, and each item is added before LoadAccount,
  // because Account(n) indexes item n-1.
  const int count = ReadAccountCount(TIniFile(SettingsFileName(main.Paths)));
  main.Accounts.Clear();
  for (int n = 1; n <= count; ++n) {
    main.Accounts.Add();
    LoadAccount(main, n);
  }
}

bool SaveAccount(TPopMain& main, int n) {
  TIniFile ini(SettingsFileName(main.Paths));
  // The id first: it is written with the section, and the keyring's item carries it.
  EnsureKeyringId(main, n);
  const std::string section = AccountSection(n);
  WriteAccountSection(ini, n, main.Account(n));  // the password scrambled, replaced below when kept elsewhere
  bool removeFromKeyring = false;
  StoreAccountPassword(main, ini, section, n, removeFromKeyring);
  // The account count is written with every save, so a newly added last account is counted.
  ini.WriteInteger(OptionKeys().Name, NumAccountsKey, main.Accounts.Count());
  std::string error;
  // If the write fails, a dialog is shown and false is returned. The keyring entry is then not
  // removed, because the file may still refer to it.
  if (!ini.UpdateFile(true, &error)) return ShowSaveError(main, error);
  if (removeFromKeyring) RemoveStaleSecret(main.Account(n));  // the file no longer points at it
  return true;
}

std::string ViewedIdsFileName(const TPopMain& main, int n) {
  std::string ini = SettingsFileName(main.Paths);
  // This takes the settings file's folder with its trailing '/'. For example, "data/x.ini" with
  // n=3 gives "data/Account_3.ids". With no slash, rfind+1 is 0 and the folder is empty.
  std::string folder = ini.substr(0, ini.rfind('/') + 1);
  return folder + "Account_" + std::to_string(n) + ".ids";
}

void LoadViewedIds(TPopMain& main, int n) {
  if (!main.Settings.RememberViewed) return;
  std::string text;
  // A missing or unreadable file leaves the list as it was, which is empty when called from
  // LoadAccount.
  if (!ReadWholeFile(ViewedIdsFileName(main, n), text)) return;
  TAccountItem& a = main.Account(n);
  if (!a.ViewedIds) a.ViewedIds = std::make_shared<TViewedIds>();
  a.ViewedIds->clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    // Lines end at CR, LF or CRLF, and empty lines are skipped.
    if (end > pos) a.ViewedIds->push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

bool SaveViewedIds(TPopMain& main) {
  if (!main.Settings.RememberViewed) return true;
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    // An empty or missing list leaves that account's file untouched.
    if (!a.ViewedIds || a.ViewedIds->empty()) continue;
    std::string text;
    for (const std::string& key : *a.ViewedIds) text += key + "\r\n";
    std::string error;
    // Saving stops at the first failure, so the accounts after it are not written.
    if (!WriteFileAtomic(ViewedIdsFileName(main, n), text, true, &error)) return ShowSaveError(main, error);
  }
  return true;
}

std::string JunkFileName(const TPaths& paths, const std::string& accountName) {
  return paths.ProgramFolder + "Accounts/" + CleanFileName(accountName) + ".dat";
}

namespace {
// The stored junk list at path, front first; a missing file is an empty list.
std::vector<TJunkEntry> ReadJunkRecords(const std::string& path) {
  std::vector<TJunkEntry> entries;
  std::ifstream in(path, std::ios::binary);
  TJunkEntry::TRecord record;
  // Only whole fixed-size records are read, and a partial record at the end is ignored. Inserting
  // at the front gives a vector in reverse file order.
  while (in && in.read(reinterpret_cast<char*>(record.data()), record.size()))
    entries.insert(entries.begin(), TJunkEntry::FromRecord(record.data()));
  return entries;
}
}  // namespace

void LoadJunkList(TPopMain& main, int n) {
  TAccountItem& a = main.Account(n);
  const std::vector<TJunkEntry> stored = ReadJunkRecords(JunkFileName(main.Paths, a.Name));
  // Walking backwards with push_front puts the stored entries, in vector order, in front of any
  // entries already there.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    a.JunkList.push_front(*it);
    // JunkOnDisk records what the file held. SaveJunkList uses it to tell another program's
    // additions from its removals.
    a.JunkOnDisk.insert(it->FileName);
  }
}

bool SaveJunkList(TPopMain& main, int n, std::string* error) {
  TAccountItem& a = main.Account(n);
  std::string folder = main.Paths.ProgramFolder + "Accounts";
  struct stat st;
  // The junk lists name the senders and subjects of private mail: owner only.
  if (::stat(folder.c_str(), &st) != 0 && ::mkdir(folder.c_str(), 0700) != 0) {
    if (error) *error = "Cannot create the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  // Another program on the same folder (the window beside tarnwell-cli) may have
  // saved this list since it was read here: what it added is kept and what it removed
  // stays removed, so neither program loses the other's entries.
  TDataLock lock(main.Paths.ProgramFolder, "files", true);
  std::string path = JunkFileName(main.Paths, a.Name);
  std::set<std::string> onDisk, here;
  std::vector<TJunkEntry> added;
  for (TJunkEntry& e : ReadJunkRecords(path)) {
    onDisk.insert(e.FileName);
    // An entry on disk that was not there at the last load or save was added by the other program.
    if (!a.JunkOnDisk.count(e.FileName)) added.push_back(std::move(e));
  }
  a.JunkList.remove_if(
      [&](const TJunkEntry& e) { return a.JunkOnDisk.count(e.FileName) && !onDisk.count(e.FileName); });
  for (const TJunkEntry& e : a.JunkList) here.insert(e.FileName);
  for (auto it = added.rbegin(); it != added.rend(); ++it)
    if (here.insert(it->FileName).second) a.JunkList.push_front(*it);
  std::string data;
  for (const TJunkEntry& e : a.JunkList) {
    TJunkEntry::TRecord r = e.ToRecord();
    data.append(reinterpret_cast<const char*>(r.data()), r.size());
  }
  // An empty list removes the file instead of writing it, and a missing file counts as success.
  if (data.empty()) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
      if (error) *error = "Cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
    a.JunkOnDisk.clear();
    return true;
  }
  if (!WriteFileAtomic(path, data, true, error)) return false;
  // JunkOnDisk becomes the set just written, ready for the next merge.
  a.JunkOnDisk = std::move(here);
  return true;
}

void RenameJunkFile(TPopMain& main, const std::string& oldName, const std::string& newName) {
  std::string from = JunkFileName(main.Paths, oldName), to = JunkFileName(main.Paths, newName);
  // Nothing happens when both names clean to the same file or the old file is missing. A rename
  // error is ignored.
  if (from == to || !FileExists(from)) return;
  std::string error;
  TFileLayer::Current().Rename(from, to, error);
}

int FindProtocolIndex(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  // An unknown protocol name falls back to row 0.
  return 0;
}

void BindProtocol(TPopMain& main, int n) {
  TAccountItem& a = main.Account(n);
  std::vector<std::string> names;
  for (const TProtocol& p : main.Mail.ProtocolList) names.push_back(p.ProtocolName);
  if (names.empty()) {
    a.ProtocolObj = nullptr;
    return;
  }
  a.ProtocolObj = main.Mail.ProtocolList[FindProtocolIndex(names, a.Protocol)].Plugin;
  // A row may hold a null plugin. The progress handler is installed only on an object that exists.
  if (a.ProtocolObj) a.ProtocolObj->SetOnWork(main.Mail.PreviewProgress);
}
