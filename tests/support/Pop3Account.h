#pragma once
// Adds account n+1 of main: a plain-POP3 account on 127.0.0.1:port through the built-in
// POP3 object, enabled, with empty message and viewed-key collections.
#include <memory>
#include <string>

#include "base/IniFile.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"

namespace testsupport {

inline TAccountItem& AddPop3Account(TPopMain& main, const std::string& name, int port,
                                    const std::string& login, const std::string& password) {
  TAccountItem& a = main.Accounts.Add();
  a.Name = name;
  a.Server = "127.0.0.1";
  a.Port = port;
  a.Login = login;
  a.Password = password;
  a.TLS = "off";
  a.Enabled = true;
  a.ProtocolObj = main.Mail.ProtocolList[0].Plugin;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  return a;
}

// Writes account 1 of a settings file as the only one: a plain-POP3 account on
// 127.0.0.1:port, enabled (for tests that run the programs on a data folder).
inline void WritePop3Account(TIniFile& ini, const std::string& name, int port, const std::string& login,
                             const std::string& password) {
  TAccountItem a;
  a.Name = name;
  a.Server = "127.0.0.1";
  a.Port = port;
  a.Login = login;
  a.Password = password;
  a.TLS = "off";
  a.Enabled = true;
  WriteAccountSection(ini, 1, a);
  ini.WriteInteger("Options", "NumAccounts", 1);
}

}  // namespace testsupport
