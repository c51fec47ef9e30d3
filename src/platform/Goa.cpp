/*
 * Reads accounts from the online-accounts service over the session bus. Each public call opens its
 * own TGoaConnection, fetches every managed object with GetManagedObjects, and reads the objects
 * into TGoaObject records that hold property tables taken from the reply. ListGoaMailAccounts
 * copies the mail-capable records into TGoaMailAccount values. GoaAccessToken and GoaPassword
 * first find the account's object path with GoaAccountPath, then call GetAccessToken or
 * GetPassword on that path over the same connection. Each failure comes back as a TGoaStatus plus
 * an error text, and the records must be released with FreeGoaObjects once read.
 */
#include "platform/Goa.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {
// The interface names are keys in the GetManagedObjects reply; kGoaOAuth2Iface is also compared
// with needIface in GoaAccountPath to choose which sign-in flag is checked.
constexpr const char* kGoaName = "org.gnome.OnlineAccounts";
constexpr const char* kGoaManagerPath = "/org/gnome/OnlineAccounts";
constexpr const char* kGoaAccountIface = "org.gnome.OnlineAccounts.Account";
constexpr const char* kGoaMailIface = "org.gnome.OnlineAccounts.Mail";
constexpr const char* kGoaOAuth2Iface = "org.gnome.OnlineAccounts.OAuth2Based";
constexpr const char* kGoaPasswordIface = "org.gnome.OnlineAccounts.PasswordBased";
// A token refresh may go to the provider over the network: the service gets time for it.
constexpr int kGoaCallTimeoutMs = 60000;

// As with the keyring: without a known session bus GLib would start one of its own
// (dbus-launch), which holds no accounts.
bool GoaSessionBusKnown() {
  // An explicit bus address is enough; otherwise the per-user socket must exist, e.g.
  // XDG_RUNTIME_DIR=/run/user/1000 checks /run/user/1000/bus.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// Sets error and passes status through, so a caller can fail and return in one statement.
TGoaStatus GoaFail(TGoaStatus status, const std::string& text, std::string& error) {
  error = text;
  return status;
}

// The status and text of a failed call; the error is released.
TGoaStatus GoaFailWith(GError* err, std::string& error) {
  TGoaStatus status = TGoaStatus::Failed;
  if (err) {
    // The remote error name is read before g_dbus_error_strip_remote_error removes it from the
    // message.
    gchar* remote = g_dbus_error_get_remote_error(err);
    const std::string name = remote ? remote : "";
    g_free(remote);
    // A service that is absent or cannot start maps to Unavailable, a missing object, interface or
    // method maps to NotFound, and the service's NotAuthorized error maps to NotAuthorized;
    // anything else stays Failed.
    if (g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
        g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
        g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED))
      status = TGoaStatus::Unavailable;
    else if (g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
             g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
             g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD))
      status = TGoaStatus::NotFound;
    else if (name == "org.gnome.OnlineAccounts.Error.NotAuthorized")
      status = TGoaStatus::NotAuthorized;
    g_dbus_error_strip_remote_error(err);
    // The message is copied before err is freed here, so the caller must not touch err afterwards.
    error = err->message ? err->message : "the call failed";
    g_error_free(err);
  } else {
    // A null err still gives Failed with a generic text, so error is never left stale.
    error = "the call failed";
  }
  return status;
}

// A connection of its own to the session bus for one call, closed when it goes: no
// shared connection stays open in the program after the call.
class TGoaConnection {
 public:
  // On any failure FConnection stays null and FError holds the reason; callers test Get() instead
  // of a return value.
  TGoaConnection() {
    if (!GoaSessionBusKnown()) {
      FError = "no session bus";
      return;
    }
    GError* err = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!address) {
      FError = err && err->message ? err->message : "no session bus";
      if (err) g_error_free(err);
      return;
    }
    // A new, unshared connection that authenticates and registers on the bus, so the destructor
    // may close it without affecting any other user of the session bus.
    FConnection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    g_free(address);
    if (!FConnection) {
      FError = err && err->message ? err->message : "cannot connect to the session bus";
      if (err) g_error_free(err);
    }
  }
  // Closing synchronously before the unref ends the connection at once, not when the last
  // reference happens to go.
  ~TGoaConnection() {
    if (!FConnection) return;
    g_dbus_connection_close_sync(FConnection, nullptr, nullptr);
    g_object_unref(FConnection);
  }
  TGoaConnection(const TGoaConnection&) = delete;
  TGoaConnection& operator=(const TGoaConnection&) = delete;
  GDBusConnection* Get() const { return FConnection; }
  const std::string& Error() const { return FError; }

  // Calls a method; nullptr with status and error set on failure.
  GVariant* Call(const char* path, const char* iface, const char* method, GVariant* args,
                 const char* replyType, TGoaStatus& status, std::string& error) {
    GError* err = nullptr;
    // GDBus checks the reply against replyType, so a reply of another shape fails the call; a
    // floating args variant is consumed.
    GVariant* reply = g_dbus_connection_call_sync(FConnection, kGoaName, path, iface, method, args,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE,
                                                  kGoaCallTimeoutMs, nullptr, &err);
    // status is written only on failure; on success the caller's value is left as it was.
    if (!reply) status = GoaFailWith(err, error);
    return reply;
  }

 private:
  // Null when the constructor failed; owned and released by the destructor.
  GDBusConnection* FConnection = nullptr;
  std::string FError;
};

// The value is borrowed with "&s" and copied; a null table, missing key or non-string value gives
// an empty string.
std::string GoaString(GVariant* props, const char* name) {
  const gchar* value = nullptr;
  if (props && g_variant_lookup(props, name, "&s", &value) && value) return value;
  return "";
}

// A null table, missing key or non-boolean value all read as false.
bool GoaBool(GVariant* props, const char* name) {
  gboolean value = FALSE;
  return props && g_variant_lookup(props, name, "b", &value) && value;
}

// One managed object: its path and the properties of the interfaces it has.
struct TGoaObject {
  std::string Path;
  GVariant* Account = nullptr;  // a{sv}, or nullptr when the object has no such interface
  GVariant* Mail = nullptr;
  // Only whether the object has the OAuth2-based or password-based interface; their properties are
  // not kept.
  bool OAuth2 = false;
  bool Password = false;
};

// GetManagedObjects, read into accounts (with and without mail).
TGoaStatus GoaObjects(TGoaConnection& bus, GVariant*& reply, std::vector<TGoaObject>& objects,
                      std::string& error) {
  // A connection that failed to open reports Unavailable with the connection's own reason.
  if (!bus.Get()) return GoaFail(TGoaStatus::Unavailable, bus.Error(), error);
  TGoaStatus status = TGoaStatus::Ok;
  reply = bus.Call(kGoaManagerPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
                   "(a{oa{sa{sv}}})", status, error);
  if (!reply) return status;
  // Child 0 of the (a{oa{sa{sv}}}) tuple is the object dictionary; it is a new reference, released
  // after the loop.
  GVariant* all = g_variant_get_child_value(reply, 0);
  GVariantIter it;
  g_variant_iter_init(&it, all);
  const gchar* path = nullptr;
  GVariant* ifaces = nullptr;
  // The path is borrowed from the reply, while each object's interface table is a new reference,
  // released below.
  while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &path, &ifaces)) {
    TGoaObject o;
    o.Path = path;
    // The property tables live on in reply (the caller unrefs it).
    o.Account = g_variant_lookup_value(ifaces, kGoaAccountIface, G_VARIANT_TYPE("a{sv}"));
    o.Mail = g_variant_lookup_value(ifaces, kGoaMailIface, G_VARIANT_TYPE("a{sv}"));
    // With no expected type the lookup only tests presence; the value is released at once.
    GVariant* v = g_variant_lookup_value(ifaces, kGoaOAuth2Iface, nullptr);
    o.OAuth2 = v != nullptr;
    if (v) g_variant_unref(v);
    v = g_variant_lookup_value(ifaces, kGoaPasswordIface, nullptr);
    o.Password = v != nullptr;
    if (v) g_variant_unref(v);
    g_variant_unref(ifaces);
    // Only objects with the Account interface are kept; a Mail table without one is released here
    // because FreeGoaObjects sees only kept objects.
    if (o.Account)
      objects.push_back(o);
    else if (o.Mail)
      g_variant_unref(o.Mail);
  }
  g_variant_unref(all);
  // Sorting by object path makes the listing order and the first match in GoaAccountPath
  // independent of the reply's dictionary order.
  std::sort(objects.begin(), objects.end(),
            [](const TGoaObject& a, const TGoaObject& b) { return a.Path < b.Path; });
  return TGoaStatus::Ok;
}

// Releases each kept table, empties the vector and drops the reply; the TGoaObject pointers are
// invalid afterwards. reply may be null.
void FreeGoaObjects(GVariant* reply, std::vector<TGoaObject>& objects) {
  for (TGoaObject& o : objects) {
    if (o.Account) g_variant_unref(o.Account);
    if (o.Mail) g_variant_unref(o.Mail);
  }
  objects.clear();
  if (reply) g_variant_unref(reply);
}

// The object path of the account with that id (NotFound when there is none).
TGoaStatus GoaAccountPath(TGoaConnection& bus, const std::string& id, const char* needIface,
                          std::string& path, std::string& error) {
  GVariant* reply = nullptr;
  std::vector<TGoaObject> objects;
  TGoaStatus status = GoaObjects(bus, reply, objects, error);
  if (status != TGoaStatus::Ok) return status;
  // The default result, replaced only when an object with that Id is found; e.g. no object with Id
  // "account_1" leaves NotFound with this text.
  status = GoaFail(TGoaStatus::NotFound, "GNOME Online Accounts has no account " + id, error);
  for (const TGoaObject& o : objects) {
    if (GoaString(o.Account, "Id") != id) continue;
    // The OAuth2 interface name checks the OAuth2 flag; any other needIface checks Password.
    const bool has = std::string(needIface) == kGoaOAuth2Iface ? o.OAuth2 : o.Password;
    if (!has) {
      status = GoaFail(TGoaStatus::NotFound, "the GNOME Online Accounts account no longer signs in this way",
                       error);
    } else if (GoaBool(o.Account, "AttentionNeeded")) {
      status = GoaFail(TGoaStatus::NotAuthorized,
                       "the account needs attention in GNOME Settings (Online Accounts)", error);
    } else {
      path = o.Path;
      status = TGoaStatus::Ok;
    }
    // The first object with a matching Id decides the result; later ones are not looked at.
    break;
  }
  FreeGoaObjects(reply, objects);
  return status;
}
}  // namespace

// Appends to accounts without clearing it; on failure nothing is appended.
TGoaStatus ListGoaMailAccounts(std::vector<TGoaMailAccount>& accounts, std::string& error) {
  TGoaConnection bus;
  GVariant* reply = nullptr;
  std::vector<TGoaObject> objects;
  const TGoaStatus status = GoaObjects(bus, reply, objects, error);
  if (status != TGoaStatus::Ok) return status;
  for (const TGoaObject& o : objects) {
    // Accounts without the Mail interface are skipped.
    if (!o.Mail) continue;
    TGoaMailAccount a;
    a.Id = GoaString(o.Account, "Id");
    a.ProviderName = GoaString(o.Account, "ProviderName");
    a.PresentationIdentity = GoaString(o.Account, "PresentationIdentity");
    a.AttentionNeeded = GoaBool(o.Account, "AttentionNeeded");
    a.OAuth2 = o.OAuth2;
    a.Password = o.Password;
    a.EmailAddress = GoaString(o.Mail, "EmailAddress");
    a.Name = GoaString(o.Mail, "Name");
    a.ImapSupported = GoaBool(o.Mail, "ImapSupported");
    a.ImapHost = GoaString(o.Mail, "ImapHost");
    a.ImapUserName = GoaString(o.Mail, "ImapUserName");
    a.ImapUseSsl = GoaBool(o.Mail, "ImapUseSsl");
    a.ImapUseTls = GoaBool(o.Mail, "ImapUseTls");
    a.SmtpSupported = GoaBool(o.Mail, "SmtpSupported");
    a.SmtpHost = GoaString(o.Mail, "SmtpHost");
    a.SmtpUserName = GoaString(o.Mail, "SmtpUserName");
    a.SmtpUseAuth = GoaBool(o.Mail, "SmtpUseAuth");
    a.SmtpUseSsl = GoaBool(o.Mail, "SmtpUseSsl");
    a.SmtpUseTls = GoaBool(o.Mail, "SmtpUseTls");
    // An account with an empty Id is dropped, since GoaAccessToken and GoaPassword look accounts
    // up by Id.
    if (!a.Id.empty()) accounts.push_back(std::move(a));
  }
  FreeGoaObjects(reply, objects);
  return TGoaStatus::Ok;
}

// The outputs are cleared first, so any failure leaves token empty and expiresIn 0.
TGoaStatus GoaAccessToken(const std::string& id, std::string& token, int& expiresIn, std::string& error) {
  token.clear();
  expiresIn = 0;
  TGoaConnection bus;
  std::string path;
  TGoaStatus status = GoaAccountPath(bus, id, kGoaOAuth2Iface, path, error);
  if (status != TGoaStatus::Ok) return status;
  // Uses the connection that found the path; bus lives until the function returns.
  GVariant* reply = bus.Call(path.c_str(), kGoaOAuth2Iface, "GetAccessToken", nullptr, "(si)", status, error);
  if (!reply) return status;
  const gchar* value = nullptr;
  gint32 seconds = 0;
  // The token is borrowed from reply, so it is copied into token before the unref below.
  g_variant_get(reply, "(&si)", &value, &seconds);
  token = value ? value : "";
  // A zero or negative lifetime is reported as 0, i.e. unknown; e.g. -1 becomes 0.
  expiresIn = seconds > 0 ? seconds : 0;
  g_variant_unref(reply);
  // An empty token counts as failure even though the call itself succeeded.
  if (token.empty()) return GoaFail(TGoaStatus::Failed, "GNOME Online Accounts gave an empty token", error);
  return TGoaStatus::Ok;
}

TGoaStatus GoaPassword(const std::string& id, const std::string& which, std::string& password,
                       std::string& error) {
  password.clear();
  TGoaConnection bus;
  std::string path;
  TGoaStatus status = GoaAccountPath(bus, id, kGoaPasswordIface, path, error);
  if (status != TGoaStatus::Ok) return status;
  // The floating (s) argument is consumed by the call.
  GVariant* reply = bus.Call(path.c_str(), kGoaPasswordIface, "GetPassword",
                             g_variant_new("(s)", which.c_str()), "(s)", status, error);
  if (!reply) return status;
  const gchar* value = nullptr;
  g_variant_get(reply, "(&s)", &value);
  // Unlike GoaAccessToken, an empty password is returned as Ok.
  password = value ? value : "";
  g_variant_unref(reply);
  return TGoaStatus::Ok;
}

// The empty string is reached only for a value outside the enum.
const char* GoaStatusText(TGoaStatus status) {
  switch (status) {
    case TGoaStatus::Ok: return "from GNOME Online Accounts";
    case TGoaStatus::Unavailable: return "GNOME Online Accounts is not running on this desktop";
    case TGoaStatus::NotFound: return "the account is no longer in GNOME Online Accounts";
    case TGoaStatus::NotAuthorized: return "GNOME Online Accounts needs the account signed in again";
    case TGoaStatus::Failed: return "GNOME Online Accounts failed";
  }
  return "";
}
