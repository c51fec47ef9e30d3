/*
 * Stands in for the GNOME Online Accounts service on a given D-Bus bus for tests. A thread of its
 * own connects to the bus address, registers an object manager and one object per account, claims
 * the well-known name, and then runs a GLib main loop in a private context. A shared TState,
 * guarded by its Lock, holds the accounts and the request counters; the D-Bus handlers on that
 * thread and the test's setters and getters both take the lock. The constructor blocks until the
 * thread reports its start and throws its error. The destructor quits the loop through that
 * context and joins the thread.
 */
#include "GoaStandIn.h"

#include <gio/gio.h>

#include <condition_variable>
#include <stdexcept>

namespace testsupport {

namespace {
// The XML only declares interfaces and signatures; the property values are built by Properties
// each time they are asked for.
const char* const kGoaIntrospection = R"(<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg type="a{oa{sa{sv}}}" direction="out"/>
    </method>
  </interface>
  <interface name="org.gnome.OnlineAccounts.Account">
    <property name="Id" type="s" access="read"/>
    <property name="ProviderName" type="s" access="read"/>
    <property name="PresentationIdentity" type="s" access="read"/>
    <property name="AttentionNeeded" type="b" access="read"/>
    <method name="EnsureCredentials"><arg type="i" direction="out"/></method>
  </interface>
  <interface name="org.gnome.OnlineAccounts.Mail">
    <property name="EmailAddress" type="s" access="read"/>
    <property name="ImapSupported" type="b" access="read"/>
    <property name="ImapHost" type="s" access="read"/>
    <property name="ImapUserName" type="s" access="read"/>
    <property name="ImapUseSsl" type="b" access="read"/>
    <property name="ImapUseTls" type="b" access="read"/>
    <property name="SmtpSupported" type="b" access="read"/>
    <property name="SmtpHost" type="s" access="read"/>
    <property name="SmtpUserName" type="s" access="read"/>
    <property name="SmtpUseAuth" type="b" access="read"/>
    <property name="SmtpUseSsl" type="b" access="read"/>
    <property name="SmtpUseTls" type="b" access="read"/>
  </interface>
  <interface name="org.gnome.OnlineAccounts.OAuth2Based">
    <method name="GetAccessToken">
      <arg type="s" direction="out"/><arg type="i" direction="out"/>
    </method>
  </interface>
  <interface name="org.gnome.OnlineAccounts.PasswordBased">
    <method name="GetPassword">
      <arg type="s" direction="in"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

const char* const kManagerPath = "/org/gnome/OnlineAccounts";

// Both the method handler and the property handler find an account by comparing the request path
// with this string.
std::string AccountPath(const std::string& id) { return "/org/gnome/OnlineAccounts/Accounts/" + id; }
}  // namespace

// Held by shared_ptr so the bus thread and the GoaStandIn object both keep it alive.
struct GoaStandIn::TState {
  std::mutex Lock;
  std::condition_variable Ready;
  bool Started = false;
  std::string StartError;
  std::vector<GoaStandInAccount> Accounts;
  // Counted per account id. The getters use operator[], so asking about an unknown id inserts a
  // zero entry.
  std::map<std::string, int> TokenRequests, PasswordRequests;
  // Context and Loop are set by the bus thread before Started becomes true; the destructor reads
  // them to stop the loop.
  GMainContext* Context = nullptr;
  GMainLoop* Loop = nullptr;

  // Returns the first account with that id, or null when there is none.
  GoaStandInAccount* Find(const std::string& id) {
    for (auto& a : Accounts)
      if (a.Id == id) return &a;
    return nullptr;
  }

  // The properties of one interface of an account, as a{sv}; the lock is held.
  GVariant* Properties(const GoaStandInAccount& a, const std::string& iface) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    auto str = [&b](const char* n, const std::string& v) {
      g_variant_builder_add(&b, "{sv}", n, g_variant_new_string(v.c_str()));
    };
    auto flag = [&b](const char* n, bool v) {
      g_variant_builder_add(&b, "{sv}", n, g_variant_new_boolean(v));
    };
    // PresentationIdentity reuses the email address. Asked for the OAuth2Based or PasswordBased
    // interface, neither branch matches and the dictionary comes back empty.
    if (iface == "org.gnome.OnlineAccounts.Account") {
      str("Id", a.Id);
      str("ProviderName", a.ProviderName);
      str("PresentationIdentity", a.EmailAddress);
      flag("AttentionNeeded", a.AttentionNeeded);
    } else if (iface == "org.gnome.OnlineAccounts.Mail") {
      str("EmailAddress", a.EmailAddress);
      // Supported flags are not stored; they are true exactly when the host string is non-empty.
      flag("ImapSupported", !a.ImapHost.empty());
      str("ImapHost", a.ImapHost);
      str("ImapUserName", a.ImapUserName);
      flag("ImapUseSsl", a.ImapUseSsl);
      flag("ImapUseTls", a.ImapUseTls);
      flag("SmtpSupported", !a.SmtpHost.empty());
      str("SmtpHost", a.SmtpHost);
      str("SmtpUserName", a.SmtpUserName);
      flag("SmtpUseAuth", a.SmtpUseAuth);
      flag("SmtpUseSsl", a.SmtpUseSsl);
      flag("SmtpUseTls", a.SmtpUseTls);
    }
    return g_variant_builder_end(&b);
  }

  // The third interface is OAuth2Based or PasswordBased, chosen by the OAuth2 flag, never both.
  std::vector<std::string> Interfaces(const GoaStandInAccount& a) {
    return {"org.gnome.OnlineAccounts.Account", "org.gnome.OnlineAccounts.Mail",
            a.OAuth2 ? "org.gnome.OnlineAccounts.OAuth2Based" : "org.gnome.OnlineAccounts.PasswordBased"};
  }

  GVariant* ManagedObjects() {
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    for (const auto& a : Accounts) {
      GVariantBuilder ifaces;
      g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
      for (const std::string& iface : Interfaces(a))
        g_variant_builder_add(&ifaces, "{s@a{sv}}", iface.c_str(), Properties(a, iface));
      g_variant_builder_add(&objects, "{oa{sa{sv}}}", AccountPath(a.Id).c_str(), &ifaces);
    }
    // Method replies must be tuples, hence the outer parentheses around the dictionary.
    return g_variant_new("(a{oa{sa{sv}}})", &objects);
  }
};

namespace {
using TState = GoaStandIn::TState;

void GoaStandInCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* iface,
                    const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<TState*>(data);
  // The lock is held for the whole call, so a reply is built from one consistent view of the
  // tokens and flags.
  std::lock_guard<std::mutex> lock(state->Lock);
  const std::string p = path, i = iface, m = method;
  if (p == kManagerPath && m == "GetManagedObjects") {
    g_dbus_method_invocation_return_value(invocation, state->ManagedObjects());
    return;
  }
  GoaStandInAccount* a = nullptr;
  // The loop does not stop at the first match: if two accounts share an id, the later one answers.
  for (auto& candidate : state->Accounts)
    if (AccountPath(candidate.Id) == p) a = &candidate;
  if (!a) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                               "no such account");
    return;
  }
  if (m == "GetAccessToken" && a->OAuth2) {
    // The request is counted before the attention check, so refused token requests still show in
    // TokenRequests.
    ++state->TokenRequests[a->Id];
    if (a->AttentionNeeded) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.gnome.OnlineAccounts.Error.NotAuthorized",
                                                 "Credentials not found in keyring");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(si)", a->Token.c_str(), a->ExpiresIn));
    return;
  }
  if (m == "GetPassword" && !a->OAuth2) {
    // Also counted when the password id turns out to be unknown. With "smtp-password", an empty
    // SmtpPassword falls back to Password.
    ++state->PasswordRequests[a->Id];
    const gchar* which = nullptr;
    g_variant_get(params, "(&s)", &which);
    const std::string w = which ? which : "";
    if (w != "imap-password" && w != "smtp-password") {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.gnome.OnlineAccounts.Error.Failed",
                                                 "unknown password id");
      return;
    }
    const std::string& password =
        w == "smtp-password" && !a->SmtpPassword.empty() ? a->SmtpPassword : a->Password;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", password.c_str()));
    return;
  }
  // Reached by any other method, and by a token or password request made to the wrong kind of
  // account.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                             (i + "." + m + " is not served").c_str());
}

// Builds the interface's property dictionary afresh on each read, so SetAttentionNeeded is seen by
// the next Get. The looked-up value is a new reference kept for the reply. An unknown path,
// interface or name ends in UnknownProperty.
GVariant* GoaStandInProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* iface,
                             const gchar* name, GError** error, gpointer data) {
  auto* state = static_cast<TState*>(data);
  std::lock_guard<std::mutex> lock(state->Lock);
  for (auto& a : state->Accounts) {
    if (AccountPath(a.Id) != path) continue;
    GVariant* props = state->Properties(a, iface);
    GVariant* value = g_variant_lookup_value(props, name, nullptr);
    g_variant_unref(props);
    if (value) return value;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return nullptr;
}

// No property setter is given, so every property can be read but not written.
const GDBusInterfaceVTable kGoaVTable = {GoaStandInCall, GoaStandInProperty, nullptr, {nullptr}};

void RunGoaStandIn(std::shared_ptr<TState> state, std::string address) {
  GMainContext* context = g_main_context_new();
  // Pushing the new context as the thread default makes the connection dispatch its handlers on
  // this thread's loop rather than on the global one.
  g_main_context_push_thread_default(context);
  GError* err = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kGoaIntrospection, &err);
  GDBusConnection* bus = nullptr;
  std::string failure;
  // Each stage runs only if the previous one succeeded; the first failure leaves its message in
  // failure or err.
  if (node)
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
  if (bus) {
    auto add = [&](const std::string& path, const char* iface) {
      GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(node, iface);
      // A failed registration records its message, and the remaining add calls still run.
      if (!g_dbus_connection_register_object(bus, path.c_str(), info, &kGoaVTable, state.get(), nullptr,
                                             &err))
        failure = err ? err->message : "register failed";
    };
    add(kManagerPath, "org.freedesktop.DBus.ObjectManager");
    // Objects are registered once, for the accounts present at start. Their paths are copied under
    // the lock and registered after it is released.
    std::vector<std::pair<std::string, std::string>> objects;
    {
      std::lock_guard<std::mutex> lock(state->Lock);
      for (auto& a : state->Accounts)
        for (const std::string& iface : state->Interfaces(a)) objects.emplace_back(AccountPath(a.Id), iface);
    }
    for (const auto& o : objects) add(o.first, o.second.c_str());
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.OnlineAccounts", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        10000, nullptr, &err);
    guint32 answer = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    // Any answer other than 1 is a failure, reported with the call's error if there is one. An
    // earlier registration failure is kept instead.
    if (answer != 1 && failure.empty()) failure = err ? err->message : "the name is taken";
  } else {
    failure = err ? err->message : "no bus";
  }
  if (err) g_error_free(err);
  // The loop is created even after a failure, so the cleanup below takes the same path. Started is
  // set last, under the lock, so the constructor sees all four fields together.
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  {
    std::lock_guard<std::mutex> lock(state->Lock);
    state->Context = context;
    state->Loop = loop;
    state->StartError = failure;
    state->Started = true;
  }
  state->Ready.notify_all();
  // On failure the loop never runs: the thread cleans up and exits, and the constructor joins it.
  if (failure.empty()) g_main_loop_run(loop);
  // Runs once the loop has quit. Closing the connection releases the name and the registered
  // objects before the context is freed.
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  g_main_loop_unref(loop);
  if (node) g_dbus_node_info_unref(node);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}
}  // namespace

GoaStandIn::GoaStandIn(const std::string& busAddress, std::vector<GoaStandInAccount> accounts)
    : FState(std::make_shared<TState>()) {
  FState->Accounts = std::move(accounts);
  FThread = std::thread(RunGoaStandIn, FState, busAddress);
  std::unique_lock<std::mutex> lock(FState->Lock);
  // Returns only once the thread has either entered its loop or recorded a start error.
  FState->Ready.wait(lock, [this] { return FState->Started; });
  if (!FState->StartError.empty()) {
    const std::string error = FState->StartError;
    // A std::thread that is still joinable when destroyed terminates the program, and a throwing
    // constructor runs no destructor, so the thread is joined here before the throw.
    lock.unlock();
    FThread.join();
    throw std::runtime_error("GoaStandIn: " + error);
  }
}

GoaStandIn::~GoaStandIn() {
  if (!FThread.joinable()) return;
  GMainLoop* loop = nullptr;
  GMainContext* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(FState->Lock);
    loop = FState->Loop;
    context = FState->Context;
  }
  // The loop runs on the other thread; invoking on its context queues the quit there. The thread
  // then leaves g_main_loop_run, cleans up, and the join returns.
  g_main_context_invoke(
      context,
      +[](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  FThread.join();
}

// An unknown id is ignored. The new token is served by the next GetAccessToken.
void GoaStandIn::SetToken(const std::string& id, const std::string& token, int expiresIn) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  if (GoaStandInAccount* a = FState->Find(id)) {
    a->Token = token;
    a->ExpiresIn = expiresIn;
  }
}

// Affects both the refusal in GetAccessToken and the AttentionNeeded value in later property reads
// and GetManagedObjects replies.
void GoaStandIn::SetAttentionNeeded(const std::string& id, bool needed) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  if (GoaStandInAccount* a = FState->Find(id)) a->AttentionNeeded = needed;
}

// Returns 0 for an id that was never asked about.
int GoaStandIn::TokenRequests(const std::string& id) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->TokenRequests[id];
}

int GoaStandIn::PasswordRequests(const std::string& id) {
  std::lock_guard<std::mutex> lock(FState->Lock);
  return FState->PasswordRequests[id];
}

}  // namespace testsupport
