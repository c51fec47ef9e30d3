#pragma once
// Adds account n+1 of main: a plain-POP3 account on 127.0.0.1:port through the built-in
// POP3 object, enabled, with empty message and viewed-key collections.
#include <memory>
#include <string>

#include "state/PopMain.h"

namespace testsupport {

inline TAccountItem& AddPop3Account(TPopMain& main, const std::string& name, int port, const std::string& login,
                                    const std::string& password) {
  TAccountItem& a = main.Accounts.Add();
  a.Name = name;
  a.Server = "127.0.0.1";
  a.Port = port;
  a.Login = login;
  a.Password = password;
  a.TLS = "off";
  a.Enabled = true;
  a.ProtocolObj = main.ProtocolList[0].Plugin;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  main.NumAccounts = main.Accounts.Count();
  return a;
}

}  // namespace testsupport
