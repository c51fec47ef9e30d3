#pragma once
// A private Dovecot 2.3 POP3 server for tests, started from the test itself.
//
// Everything lives in a temp folder of its own: the config file (run with
// `dovecot -c FILE -F`), base_dir and state_dir, the log, a passwd-file passdb
// with one user, the user's Maildir, and a CA plus a server certificate made
// with the openssl tool. It listens on 127.0.0.1 only, on two free ports: plain
// POP3 offering STLS, and implicit TLS (POP3S). UIDLs are the Maildir file
// names (pop3_uidl_format = %f), a wrong password costs no delay (no failure
// delay, no auth penalty), and the
// server is stopped (and the folder removed) in the destructor.
//
// Run as root, the Maildir belongs to the user "mail" (Dovecot refuses to access
// mail as root); run as another user, everything runs as that user.
//
// Example:
//   testsupport::Dovecot dovecot;                    // throws if it cannot start
//   std::string uid = dovecot.AddMessage("Subject: hi\r\n\r\nbody\r\n");
//   // connect to 127.0.0.1:dovecot.PlainPort() as dovecot.User()/dovecot.Password()
//   setenv("SSL_CERT_FILE", dovecot.CAFile().c_str(), 1);   // to trust its certificate
#include <sys/types.h>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace testsupport {

class Dovecot {
 public:
  struct TOptions {
    std::string User = "alice";
    std::string Password = "secret";
    // Names the server certificate is issued for (DNS names or IP addresses).
    std::vector<std::string> CertificateNames = {"localhost", "127.0.0.1"};
    // Also serve IMAP: plain with STARTTLS on ImapPort(), TLS on connect on
    // ImapTlsPort(); the mailbox has a Junk and a Trash folder marked by special use.
    bool Imap = false;
    // When set, the capabilities IMAP announces after the login instead of Dovecot's
    // own (a server without UIDPLUS or MOVE, say).
    std::string ImapCapability;
    // When set, logins with SASL XOAUTH2 and OAUTHBEARER are checked by an oauth2
    // password database that posts the token to this introspection address (the
    // answer's "active" must be true and its "username" the user).
    std::string OAuth2IntrospectionUrl;
    std::string OAuth2Mechanisms = "xoauth2 oauthbearer";  // those the server offers
  };

  Dovecot();
  explicit Dovecot(const TOptions& Options);
  ~Dovecot();
  Dovecot(const Dovecot&) = delete;
  Dovecot& operator=(const Dovecot&) = delete;

  // True when the dovecot and openssl programs are installed.
  static bool Available();

  int PlainPort() const { return FPlainPort; }      // POP3 with STLS offered
  int TlsPort() const { return FTlsPort; }          // POP3 over TLS from the first byte
  int ImapPort() const { return FImapPort; }        // IMAP with STARTTLS offered (Imap option)
  int ImapTlsPort() const { return FImapTlsPort; }  // IMAP over TLS from the first byte
  // IMAP: the files of the messages of a folder ("" the inbox, else "Junk", "Trash").
  std::vector<std::string> FolderFiles(const std::string& Folder) const;
  // IMAP: gives the inbox a new UIDVALIDITY (as a server whose index was rebuilt does):
  // every UID the clients knew is void. Call while no session has the inbox open.
  void ChangeUidValidity();
  const std::string& User() const { return FOptions.User; }
  const std::string& Password() const { return FOptions.Password; }
  std::string CAFile() const { return FDir.File("ca.crt"); }  // PEM of the test CA
  std::string MaildirPath() const;                            // ends with '/'
  std::string LogText() const;                                // Dovecot's log so far

  // Stops the server, which ends every client's connection, and starts it again on the
  // same ports with the same mailbox.
  void Restart();

  // Delivers a message into the Maildir's new/ folder; returns its UIDL. Uid names its
  // file (and so its UIDL and place in the order) where two servers must agree.
  std::string AddMessage(const std::string& Text, const std::string& Uid = std::string());
  // Removes the message with that UIDL (from new/ or cur/); false if absent.
  bool RemoveMessage(const std::string& Uid);
  // Removes every message.
  void ClearMessages();
  // UIDLs of the messages in the Maildir, sorted. Both read the inbox once a client's
  // session has finished renaming its files.
  std::vector<std::string> MessageUids() const;
  // The texts of the messages in the inbox.
  std::vector<std::string> MessageTexts() const;

 private:
  void MakeCertificates();
  void WriteConfig();
  void Start();
  void Stop();
  std::string ImapServices() const;

  TOptions FOptions;
  TempDir FDir;
  int FPlainPort = 0;
  int FTlsPort = 0;
  int FImapPort = 0;
  int FImapTlsPort = 0;
  pid_t FPid = -1;
  uid_t FMailUid = 0;
  gid_t FMailGid = 0;
  int FCounter = 0;
};

// Runs a program with an argument list (no shell), output discarded; its exit code.
int RunProgram(const std::vector<std::string>& Argv);

}  // namespace testsupport
