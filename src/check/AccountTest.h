#pragma once
// Test Account: logs in to an account as the page shows it (not as stored), counts its
// messages, asks for the unique-id listing and reports what it found, including how the
// connection was protected. Also the server greeting of plain ports and the probe that
// tells whether a server offers STLS.
#include <functional>
#include <string>
#include <vector>

#include "mail/ImapPlugin.h"

#include "mail/SocketStream.h"

class TIdleHook;
class TPopMain;
struct TAccountItem;

struct TAccountTestResult {
  bool LoggedIn = false;  // the login succeeded
  bool Stopped = false;   // the user stopped the test
  std::string Report;     // the text of the "Connection Info" window, lines ending in CR LF
  // The server's certificate when the system does not trust it and the account does not
  // trust it either (Fingerprint empty otherwise): the user may choose to trust it.
  TCertificateInfo UntrustedCertificate;
};

// What runs a test beside the network: the step under way for a progress window, and
// the user's Stop.
struct TAccountTestControl {
  // Called with the step that starts ("Connecting to ...", "Logging in ...").
  std::function<void(const std::string&)> Step;
  // Checked while the test waits: true ends the test at once, the connection dropped.
  std::function<bool()> Stopped;
};

// Tests account (a copy with the page's values). The built-in POP3 is tested on a
// connection of its own, so a check under way keeps its connection; a plug-in protocol
// is tested through its object only while no check, deletion or preview runs.
// Report: the greeting for ports 110 and 143, "Login OK", "Message Count: N", the UIDL
// support, and the TLS version with the certificate's subject and issuer (or that the
// connection was not encrypted). A failure says why, after what was gathered before it.
// The account's trusted certificate (TrustedCertificate) is trusted as a check trusts it;
// an untrusted one fails the test before the login and is returned.
TAccountTestResult TestAccount(TPopMain& main, const TAccountItem& account,
                               const TAccountTestControl& control = {});

// The first line a server sends on a plain TCP connection to host:port; empty on any
// failure. timeoutMs bounds the connect and the read.
std::string GetServerGreeting(const std::string& host, int port, int timeoutMs, TIdleHook* idle);

// Whether the POP3 server at host:port offers STLS in its CAPA answer on a plain
// connection (nothing is sent but CAPA and QUIT), or the IMAP server there STARTTLS
// among its capabilities (greeting or CAPABILITY, then LOGOUT). False on any failure.
bool ServerOffersStls(const std::string& host, int port, int timeoutMs, TIdleHook* idle);

// The folders of the IMAP server of account (a copy with the page's values), through a
// connection of its own; raises EConnectionError when it cannot log in or list them.
std::vector<TImapFolder> ListImapFolders(TPopMain& main, const TAccountItem& account);
