/*
 * Stores, finds and removes password items in the desktop keyring through libsecret's Secret
 * Service API, each item keyed by account id and service under one fixed schema. Every public call
 * of TSecretServiceStore first builds a TSecretServiceHandle, which checks that a session bus can
 * be found and connects; on destruction it releases the service and disconnects, so no connection
 * outlives the call. Attribute sets go through TSecretAttributes, which owns the GHashTable that
 * libsecret matches against. Failures become a TSecretStatus through SecretStatusOf and an error
 * text through TakeSecretError. With FMayPrompt false, Store checks whether the default collection
 * is locked before writing, and Lookup never asks for an unlock.
 */
#include "platform/SecretService.h"

#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdlib>

namespace {
// The schema's name is the keyring's record of what made the item; the attribute names
// are part of the stored form and must not change.
const SecretSchema* PasswordSchema() {
  // The static schema is built once, so the returned pointer stays valid for every call. The entry
  // with a nullptr name ends the attribute list for libsecret, and the trailing zero and nullptrs
  // fill the schema's reserved fields.
  static const SecretSchema schema = {"org.tarnwell.Tarnwell.Password",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"account-id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"login", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// The error's text, and the error released.
std::string TakeSecretError(GError* err, const char* fallback) {
  // Takes ownership of err, so the caller must not touch it afterwards. A null err, or one without
  // a message, yields the fallback text.
  std::string text = err && err->message ? err->message : fallback;
  if (err) g_error_free(err);
  return text;
}

// A session bus to ask: its address is set, or the user's bus socket exists. Without
// either, GLib would try to start a bus of its own (dbus-launch), which would start a
// keyring nobody unlocks: a machine without a session has no keyring.
bool SessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty DBUS_SESSION_BUS_ADDRESS counts as unset, and the check falls through to the runtime
  // directory.
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // access with F_OK only tests that "<XDG_RUNTIME_DIR>/bus" exists, not that anything listens on
  // it; a dead socket is caught later by the connection attempt.
  return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// A connection to the service for one call, closed again when it goes: the cached
// service (and with it the session bus) is not kept between calls.
class TSecretServiceHandle {
 public:
  TSecretServiceHandle() {
    // On this early return FService stays null and FError holds the reason, so every caller must
    // test Get() before using the service.
    if (!SessionBusKnown()) {
      FError = "no session bus";
      return;
    }
    GError* err = nullptr;
    // SECRET_SERVICE_OPEN_SESSION opens the session needed to move secret values. The handle owns
    // the returned reference and releases it in the destructor.
    FService = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &err);
    if (!FService) FError = TakeSecretError(err, "no Secret Service");
  }
  ~TSecretServiceHandle() {
    if (!FService) return;
    g_object_unref(FService);
    // The handle's own reference is dropped before secret_service_disconnect, so the disconnect is
    // not held up by this handle.
    secret_service_disconnect();
  }
  // Copying is deleted because a copy would unref and disconnect a second time.
  TSecretServiceHandle(const TSecretServiceHandle&) = delete;
  TSecretServiceHandle& operator=(const TSecretServiceHandle&) = delete;
  SecretService* Get() const { return FService; }
  const std::string& Error() const { return FError; }

 private:
  SecretService* FService = nullptr;
  std::string FError;
};

struct TSecretAttributes {
  // The table frees both keys and values with g_free and receives g_strdup copies, so the
  // std::string arguments need not outlive it.
  GHashTable* Table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  // Every set starts with the two lookup attributes. Searches use only these two, so they match
  // whatever server and login an item carries.
  TSecretAttributes(const std::string& accountId, const std::string& service) {
    Add("account-id", accountId);
    Add("service", service);
  }
  ~TSecretAttributes() { g_hash_table_unref(Table); }
  TSecretAttributes(const TSecretAttributes&) = delete;
  TSecretAttributes& operator=(const TSecretAttributes&) = delete;
  void Add(const char* name, const std::string& value) {
    // A name added twice keeps only the last value.
    g_hash_table_insert(Table, g_strdup(name), g_strdup(value.c_str()));
  }
};

// Each item of a search result holds a reference; this releases them and the list together, and a
// null list frees nothing.
void FreeSecretItems(GList* items) { g_list_free_full(items, g_object_unref); }

// These D-Bus and GIO codes mean no service answered on the bus or none could be started, so they
// map to Unavailable rather than Failed.
bool IsMissingService(const GError* err) {
  return err && (g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_FILE_NOT_FOUND) ||
                 g_error_matches(err, G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER) ||
                 g_error_matches(err, G_IO_ERROR, G_IO_ERROR_NOT_FOUND));
}

// The status of a failed call: a locked item or a dismissed prompt is Locked.
TSecretStatus SecretStatusOf(const GError* err) {
  if (err && (g_error_matches(err, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
              g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED)))
    return TSecretStatus::Locked;
  // A null err matches none of the codes and so gives Failed.
  return IsMissingService(err) ? TSecretStatus::Unavailable : TSecretStatus::Failed;
}

class TSecretServiceStore : public TSecretStore {
 public:
  explicit TSecretServiceStore(bool mayPrompt) : FMayPrompt(mayPrompt) {}

  TSecretStatus Store(const TSecretItem& item, const std::string& secret, std::string& error) override {
    TSecretServiceHandle service;
    // A handle without a service means no bus or no Secret Service: the result is Unavailable,
    // with the handle's reason as the text.
    if (!service.Get()) return Fail(TSecretStatus::Unavailable, service.Error(), error);
    // Without a prompt a locked keyring must not be written to: storing would ask the
    // service to unlock it, and the headless program never shows a prompt.
    if (!FMayPrompt) {
      GError* err = nullptr;
      SecretCollection* collection = secret_collection_for_alias_sync(
          service.Get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &err);
      // A missing default collection reported without an error is not treated as locked, so the
      // write goes ahead.
      if (!collection && err)
        return Fail(SecretStatusOf(err), TakeSecretError(err, "no default keyring"), error);
      const bool locked = collection && secret_collection_get_locked(collection);
      // The collection reference is released before the lock result can cause a return, so no path
      // leaks it.
      if (collection) g_object_unref(collection);
      if (locked) return Fail(TSecretStatus::Locked, "the keyring is locked", error);
    }
    TSecretAttributes attributes(item.AccountId, item.Service);
    attributes.Add("server", item.Server);
    attributes.Add("login", item.Login);
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* err = nullptr;
    // The item goes into the default collection under item.Label. libsecret updates an existing
    // item whose four attributes all match instead of adding a second one.
    const gboolean stored =
        secret_service_store_sync(service.Get(), PasswordSchema(), attributes.Table,
                                  SECRET_COLLECTION_DEFAULT, item.Label.c_str(), value, nullptr, &err);
    // The value is needed only during the store call, so it is released right after it.
    secret_value_unref(value);
    if (!stored) return Fail(SecretStatusOf(err), TakeSecretError(err, "storing failed"), error);
    // The new item is in place: the items of the same account and service stored under
    // an older server or login go now (never before, so a failure loses nothing).
    TSecretAttributes pair(item.AccountId, item.Service);
    // err can be reused because it is null after a successful store. A failed search only skips
    // the cleanup, since the new item is already stored.
    GList* items = secret_service_search_sync(service.Get(), PasswordSchema(), pair.Table, SECRET_SEARCH_ALL,
                                              nullptr, &err);
    if (err) g_error_free(err);
    for (GList* l = items; l; l = l->next) {
      SecretItem* old = SECRET_ITEM(l->data);
      GHashTable* a = secret_item_get_attributes(old);
      const char* server = static_cast<const char*>(g_hash_table_lookup(a, "server"));
      const char* login = static_cast<const char*>(g_hash_table_lookup(a, "login"));
      // An item missing server or login counts as different and is deleted. For example, an item
      // stored with server A is removed once the same account and service are stored with server
      // B, while the new B item is kept.
      const bool same = server && login && item.Server == server && item.Login == login;
      // secret_item_get_attributes hands back a reference that the loop must release on every
      // pass.
      g_hash_table_unref(a);
      // Delete errors are discarded (null GError pointer), so one item that cannot be deleted does
      // not fail Store.
      if (!same) secret_item_delete_sync(old, nullptr, nullptr);
    }
    FreeSecretItems(items);
    return TSecretStatus::Ok;
  }

  TSecretStatus Lookup(const std::string& accountId, const std::string& service, std::string& secret,
                       std::string& error) override {
    // secret is cleared first, so every failure path leaves it empty.
    secret.clear();
    TSecretServiceHandle handle;
    if (!handle.Get()) return Fail(TSecretStatus::Unavailable, handle.Error(), error);
    TSecretAttributes attributes(accountId, service);
    int flags = SECRET_SEARCH_LOAD_SECRETS;
    // LOAD_SECRETS fetches the values during the search itself; UNLOCK is added only when a prompt
    // may be shown.
    if (FMayPrompt) flags |= SECRET_SEARCH_UNLOCK;
    GError* err = nullptr;
    GList* items = secret_service_search_sync(handle.Get(), PasswordSchema(), attributes.Table,
                                              static_cast<SecretSearchFlags>(flags), nullptr, &err);
    if (err) {
      FreeSecretItems(items);
      return Fail(SecretStatusOf(err), TakeSecretError(err, "search failed"), error);
    }
    // An empty result without an error is NotFound, the only path that returns that status here.
    if (!items) return Fail(TSecretStatus::NotFound, "no such item in the keyring", error);
    // Only the first match is read, and the order among several matches comes from the service.
    SecretItem* item = SECRET_ITEM(items->data);
    TSecretStatus status = TSecretStatus::Ok;
    // Without SECRET_SEARCH_UNLOCK a locked item still comes back, but still locked. It is
    // reported as Locked rather than as an empty secret.
    if (secret_item_get_locked(item)) {
      status = Fail(TSecretStatus::Locked, "the keyring is locked", error);
    } else if (SecretValue* value = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* data = secret_value_get(value, &length);
      // The value is assigned with its length, so zero bytes in the secret survive.
      secret.assign(data, length);
      secret_value_unref(value);
    } else {
      status = Fail(TSecretStatus::Failed, "the keyring gave no secret", error);
    }
    FreeSecretItems(items);
    return status;
  }

  TSecretStatus Remove(const std::string& accountId, const std::string& service,
                       std::string& error) override {
    TSecretServiceHandle handle;
    if (!handle.Get()) return Fail(TSecretStatus::Unavailable, handle.Error(), error);
    TSecretAttributes attributes(accountId, service);
    GError* err = nullptr;
    // This removes every item whose attributes include these two, whatever their server and login.
    // It returns false without an error when nothing matched, which gives NotFound below.
    const gboolean removed =
        secret_service_clear_sync(handle.Get(), PasswordSchema(), attributes.Table, nullptr, &err);
    if (err) return Fail(SecretStatusOf(err), TakeSecretError(err, "removing failed"), error);
    return removed ? TSecretStatus::Ok : TSecretStatus::NotFound;
  }

 private:
  // Writes the text into the caller's error and passes the status through, so each failure fits in
  // a single return statement.
  static TSecretStatus Fail(TSecretStatus status, const std::string& text, std::string& error) {
    error = text;
    return status;
  }
  bool FMayPrompt;
};
}  // namespace

// The store holds only the flag and makes no connection until one of its calls runs.
std::unique_ptr<TSecretStore> MakeSecretServiceStore(bool mayPrompt) {
  return std::make_unique<TSecretServiceStore>(mayPrompt);
}

const char* SecretStatusText(TSecretStatus status) {
  switch (status) {
    case TSecretStatus::Ok: return "stored in the keyring";
    case TSecretStatus::NotFound: return "not in the keyring";
    case TSecretStatus::Unavailable: return "no keyring (Secret Service) on this desktop";
    case TSecretStatus::Locked: return "the keyring is locked";
    case TSecretStatus::Failed: return "the keyring failed";
  }
  // Reached only for a value outside the named enumerators.
  return "";
}
