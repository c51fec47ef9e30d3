#pragma once
// A configured mail account and the account collection.
#include <cstdint>
#include <forward_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/JunkEntry.h"
#include "model/MailItem.h"

class TPluginProtocol;
struct TListingLoad;  // store/MailListing.h

using TViewedIds = std::vector<std::string>;

// A server field split into host and port: "host:port", "[address]:port", "[address]", a
// bare IPv6 address ("::1", which holds colons but no port) or a host name alone.
struct TServerField {
  std::string Host;
  bool HasPort = false;  // the text names a port (a number or not)
  bool PortValid = false;
  int32_t Port = 0;  // when PortValid
};
TServerField SplitServerField(const std::string& text);
// The server field SplitServerField reads back: "host:port", with an IPv6 address in
// brackets ("[::1]:995") so that the port is not read as the address's last group.
std::string ServerFieldText(const std::string& host, int32_t port);

struct TAccountItem {
  // Stored settings
  std::string Name;
  std::string Server;
  std::string SMTPServer;
  int32_t Port = 0;
  int32_t SMTPPort = 0;
  std::string Protocol;
  std::string Login;
  std::string Password;  // plain in memory only
  std::string MailProgram;
  std::string Sound;
  std::string Color;
  std::string TLS;  // "auto", "starttls", "implicit", "off"
  // The server (host name as in Server) that once gave this account a TLS login under
  // "auto": a clear-text login to it is refused from then on (a stripped STLS).
  std::string TLSOfferedBy;
  // The server (host name as in Server) whose last POP3 login offered PIPELINING: the
  // next login goes out with the session's first commands without asking CAPA first.
  std::string PipeliningBy;
  // The SHA-256 fingerprint ("AB:CD:...") of the one server certificate the user chose to
  // trust for this account although the system does not; empty: the system decides.
  std::string TrustedCertificate;
  std::string SMTPSecurity;  // "none", "starttls", "tls"
  bool SMTPAuth = false;
  bool Enabled = false;
  int32_t Interval = 0;
  // The authserv-id of the account's own server in Authentication-Results; empty: the
  // topmost such header is the server's.
  std::string AuthServId;
  // The most challenges one check of the account sends; the rest are archived unanswered.
  int32_t ChallengeLimit = 50;
  // IMAP accounts: the folder watched (UTF-8), what removing a message does ("delete",
  // "junk": to the server's Junk folder, "trash": to its Trash folder), and whether
  // the server may announce new mail at once (IDLE) instead of waiting for the interval.
  std::string Folder;
  std::string JunkAction;
  bool Push = false;
  // The account's stable identity on disk (random hex, given at its first save): the
  // keyring finds the account's secrets by it, so a rename or a new server keeps them.
  std::string KeyringId;
  // How the account signs in: "password", or "oauth2" with a token from the provider
  // named in OAuthProvider (model/OAuthPresets.h).
  std::string SignIn;
  std::string OAuthProvider;
  // An account imported from GNOME Online Accounts: its id there. Its login asks that
  // service each time, for an access token ("OAuthProvider=goa") or for its password.
  std::string GoaAccount;

  // Run-time state
  // Why the password could not be read from the keyring ("the keyring is locked"); empty
  // when it was read or is kept in the settings file. While the password is empty for
  // this reason, saving keeps the keyring's item and the settings file's marker as they are.
  std::string SecretError;
  // The settings file points at the keyring for this account's password (the marker):
  // set when it is read that way or stored there, cleared when the keyring's item goes.
  bool PasswordInKeyring = false;
  // An OAuth2 account whose token the server or the provider refused: the account waits
  // for "Sign in..." (checks fail with "sign-in needed" until then).
  bool SignInNeeded = false;
  // The account's identity for this run: set when the collection adds it, never
  // reused, never stored. Long operations hold it across event pumps, during which
  // the account's number can change or the account can go; 0 outside a collection.
  int Id = 0;
  // The message keys of the account's list at the end of its last check: a message
  // whose key is not among them is new.
  std::unordered_set<std::string> PreviousKeys;
  // ViewedIds and Mail exist from the start so no caller meets a missing list;
  // AssignTo copies share them.
  std::shared_ptr<TViewedIds> ViewedIds = std::make_shared<TViewedIds>();
  int32_t IgnoredCount = 0;
  bool Error = false;
  std::string Status;
  int Timer = 0;  // id of the account's own check timer; 0 none
  int32_t TotalSize = 0;
  bool Connecting = false;
  int32_t OldPosition = 0;
  TPluginProtocol* ProtocolObj = nullptr;  // not owned
  bool UIDLSupported = true;
  std::shared_ptr<TMailItems> Mail = std::make_shared<TMailItems>();
  std::forward_list<TJunkEntry> JunkList;  // owned; newest first
  // The archive file names of the junk list as this program last read or wrote it on
  // disk: saving merges with what another program wrote since (see SaveJunkList).
  std::set<std::string> JunkOnDisk;
  // Mail holds the listing kept from the last run (store/MailListing.h) and no check
  // has run since: the first check counts those messages as a first read would.
  bool ListingRestored = false;
  // Digest of the kept listing as last read or written; 0 when there is none.
  uint64_t ListingDigest = 0;
  // The kept listing while it is read beside the connection; the first check takes it.
  std::shared_ptr<TListingLoad> PendingListing;

  // Copies every field except JunkList, JunkOnDisk and Id; ViewedIds and Mail are shared, not duplicated.
  void AssignTo(TAccountItem& dest) const;
};

// The accounts in account order; account n is item n-1.
class TAccountItems {
 public:
  // Appends a fresh account (UIDLSupported set, a new Id, everything else zero or empty).
  TAccountItem& Add();
  TAccountItem& Items(int index) { return *FItems.at(index); }
  const TAccountItem& Items(int index) const { return *FItems.at(index); }
  // Copies source into the item at index as AssignTo does (its junk list stays).
  void SetItem(int index, const TAccountItem& source) { source.AssignTo(*FItems.at(index)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Removes every account; their ids are not given out again.
  void Clear() { FItems.clear(); }
  // Removes the account at index, releasing its junk list.
  void Delete(int index);
  // Moves item from to position to, the others shifting by one; the item itself
  // is relocated, so its junk list travels with it. Out-of-range indexes are
  // refused with std::out_of_range.
  void Move(int from, int to);
  // The current account number (from 1) of the account with id; 0 when it is gone.
  int NumberOf(int id) const;

 private:
  std::vector<std::unique_ptr<TAccountItem>> FItems;
  int FLastId = 0;
};
