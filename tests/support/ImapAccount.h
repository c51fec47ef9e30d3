#pragma once
// Adds an IMAP account of main on 127.0.0.1:port through the built-in IMAP object
// (row 1 of the protocol table), enabled, plain text (no TLS), watching INBOX.
#include <memory>
#include <string>
#include <vector>

#include "Dovecot.h"
#include "state/PopMain.h"

namespace testsupport {

inline TAccountItem& AddImapAccount(TPopMain& main, const std::string& name, int port,
                                    const std::string& login, const std::string& password) {
  TAccountItem& a = main.Accounts.Add();
  a.Name = name;
  a.Server = "127.0.0.1";
  a.Port = port;
  a.Protocol = "IMAP";
  a.Login = login;
  a.Password = password;
  a.TLS = "off";
  a.Folder = "INBOX";
  a.JunkAction = "delete";
  a.Push = true;
  a.Enabled = true;
  a.ProtocolObj = main.Mail.ProtocolList.at(1).Plugin;
  a.Mail = std::make_shared<TMailItems>();
  a.ViewedIds = std::make_shared<TViewedIds>();
  return a;
}

// Runs a short python imaplib session on the server as another mail program would:
// Body is python code run after "m" is logged in and INBOX selected (read-write);
// the session logs out afterwards. True when the script ran without error.
inline bool OtherImapClient(const Dovecot& server, const std::string& body) {
  const std::string script = "import imaplib\nm = imaplib.IMAP4('127.0.0.1', " +
                             std::to_string(server.ImapPort()) + ")\nm.login('" + server.User() + "', '" +
                             server.Password() + "')\nm.select('INBOX')\n" + body + "\nm.logout()\n";
  return RunProgram({"/usr/bin/python3", "-c", script}) == 0;
}

}  // namespace testsupport
