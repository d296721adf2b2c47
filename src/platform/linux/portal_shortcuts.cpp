/*
 * Binds the program's global shortcuts through the desktop portal and turns its Activated and
 * Deactivated signals into press and release reports. The first grab runs bind_all once: it
 * creates a portal session and binds all offered shortcuts. Each of these steps goes through ask,
 * which blocks on a private main context until a Response, a failed call, the portal leaving the
 * bus or a timeout. After binding, grab only marks bound ids as grabbed, and only grabbed ids
 * reach the listener. Losing the session or the portal clears all ids and reports the reason
 * through lost_.
 */
#include "platform/linux/portal_shortcuts.h"

#include <string_view>

#include "platform/linux/callback_guard.h"
#include "platform/linux/dbus_call_result.h"
#include "platform/linux/portal_trigger.h"

namespace quillet {
namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr const char* kRegistryInterface = "org.freedesktop.host.portal.Registry";
// Codes of a Request's Response. Waiting starts at 2, which matches neither.
constexpr guint32 kAnswered = 0, kDeclined = 1;

// What one request waits for, on a main context of its own so that nothing else of the program
// runs meanwhile.
struct Waiting {
  // Ends ask's wait loop; set by a Response or by finish.
  bool done = false;
  // Stays true until on_called runs, so ask keeps iterating until the callback that points at this
  // object has finished.
  bool call_pending = true;
  guint32 code = 2;
  // Set only by a Response; the caller of ask then owns this reference.
  GVariant* results = nullptr;
  // Empty means the Response arrived, which ask reports as Answer::arrived.
  std::string failure;
  GCancellable* cancel = nullptr;

  // Only the first outcome counts, so a late timeout or error cannot overwrite an answer or an
  // earlier failure.
  void finish(std::string why) {
    if (done) return;
    done = true;
    failure = std::move(why);
  }
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* args, gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  // A signal of the wrong shape is ignored and the wait goes on.
  if (waiting.done || !g_variant_is_of_type(args, G_VARIANT_TYPE("(ua{sv})"))) return;
  // With @a{sv}, the results dictionary comes out as a new reference.
  g_variant_get(args, "(u@a{sv})", &waiting.code, &waiting.results);
  waiting.done = true;
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* args, gpointer data) {
  const gchar* new_owner = "";
  g_variant_get(args, "(&s&s&s)", nullptr, nullptr, &new_owner);
  // An empty new owner means the portal's name lost its owner. A new owner taking over does not
  // end the wait.
  if (*new_owner == '\0') static_cast<Waiting*>(data)->finish("the desktop portal went away");
}

void on_called(GObject* bus, GAsyncResult* result, gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  // Cleared before anything can fail, so ask's drain loop always ends.
  waiting.call_pending = false;
  guard_callback(
      "portal call",
      [&] {
        // A successful call only returns the request path, and the answer still comes through
        // Response. So only a failure finishes the wait here.
        if (auto failed = finish_call(bus, result)) waiting.finish(*failed);
      },
      [&](const std::string& what) { waiting.finish(what); });
}

gboolean on_timeout(gpointer data) {
  static_cast<Waiting*>(data)->finish("the desktop portal did not answer in time");
  // One-shot: the source is removed after firing.
  return G_SOURCE_REMOVE;
}

std::string new_token() {
  // Tokens only need to differ within this process, for example quillet1, then quillet2.
  static unsigned serial = 0;
  return "quillet" + std::to_string(++serial);
}

GVariant* shortcut_list(const std::vector<PortalShortcut>& offered) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const auto& shortcut : offered) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "description",
                          g_variant_new_string(shortcut.description.c_str()));
    const std::string trigger = portal_trigger(shortcut.combination);
    g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    // Passing &props ends that builder and adds its dictionary in place.
    g_variant_builder_add(&list, "(sa{sv})", shortcut.id.c_str(), &props);
  }
  // The result is floating; the @a(sa{sv}) argument in bind_all sinks it.
  return g_variant_builder_end(&list);
}

void register_host_app(GDBusConnection* bus, const std::string& app_id) {
  // Only a host program needs it, and older portals do not offer it: either way nothing to do.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kRegistryInterface, "Register",
      g_variant_new("(s@a{sv})", app_id.c_str(),
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

}  // namespace

bool portal_offers_shortcuts(GDBusConnection* bus) {
  // Reads the interface's version property only to see whether the portal offers it. Any reply
  // counts as yes.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, std::string app_id,
                                 std::vector<PortalShortcut> offered,
                                 std::chrono::milliseconds answer_wait)
    : bus_(ref_object(bus)),
      app_id_(std::move(app_id)),
      offered_(std::move(offered)),
      answer_wait_(answer_wait) {}

PortalShortcuts::~PortalShortcuts() {
  stop_listening();
  // An empty session_ means none was opened or it was lost. Otherwise the close is sent without
  // waiting for an answer.
  if (!session_.empty()) {
    g_dbus_connection_call(bus_.get(), kPortalName, session_.c_str(), kSessionInterface, "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }
}

Outcome PortalShortcuts::grab(const KeyCombination& combination) {
  // Binding happens once, on the first grab, and its failure is kept and returned by every later
  // grab.
  if (!asked_) {
    asked_ = true;
    if (auto bound = bind_all(); !bound.is_ok()) bind_failure_ = bound.message();
  }
  if (!bind_failure_.empty()) return Outcome::error(bind_failure_);
  for (const auto& shortcut : offered_) {
    if (!shortcut.combination.same_keys(combination)) continue;
    // The first offered shortcut with the same keys decides. If its id was not bound, the grab
    // fails even when another offered shortcut shares those keys.
    if (bound_ids_.count(shortcut.id) == 0) break;
    // A set, so a repeated grab changes nothing.
    grabbed_ids_.insert(shortcut.id);
    return Outcome::ok();
  }
  return Outcome::error("the desktop portal did not bind " + combination.text);
}

std::string PortalShortcuts::request_path(const std::string& token) const {
  // Unique name without its colon and with dots as underscores: :1.42 and token quillet3 give
  // kPortalPath/request/1_42/quillet3.
  std::string sender = g_dbus_connection_get_unique_name(bus_.get());
  sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

PortalShortcuts::Answer PortalShortcuts::ask(const char* method, GVariant* args,
                                             const std::string& token) {
  // Pushed as the thread default, so the call's callback and the signals subscribed below dispatch
  // only on this context while the program's other sources wait.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  Waiting waiting;
  waiting.cancel = g_cancellable_new();
  const std::string path = request_path(token);
  // Listening before asking: the answer may follow the call at once.
  const guint response_id = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kRequestInterface, "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_response, &waiting, nullptr);
  const guint owner_id = g_dbus_connection_signal_subscribe(
      bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kPortalName, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &waiting,
      nullptr);
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kShortcutsInterface, method, args,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, waiting.cancel,
                         on_called, &waiting);
  // answer_wait_ is converted to guint milliseconds.
  GSource* timeout = g_timeout_source_new(static_cast<guint>(answer_wait_.count()));
  g_source_set_callback(timeout, on_timeout, &waiting, nullptr);
  g_source_attach(timeout, context);
  while (!waiting.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
  // Cancels the call if it is still outstanding. The loop after it waits for on_called, which
  // still points at the stack-held waiting.
  g_cancellable_cancel(waiting.cancel);
  while (waiting.call_pending) g_main_context_iteration(context, TRUE);
  // Unsubscribed only after the wait. The non-blocking iterations that follow dispatch whatever is
  // still queued on this context before it is dropped.
  g_dbus_connection_signal_unsubscribe(bus_.get(), response_id);
  g_dbus_connection_signal_unsubscribe(bus_.get(), owner_id);
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_object_unref(waiting.cancel);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);

  Answer answer;
  answer.arrived = waiting.failure.empty();
  answer.code = waiting.code;
  // The caller owns results and must unref it.
  answer.results = waiting.results;
  answer.failure = waiting.failure;
  return answer;
}

Outcome PortalShortcuts::bind_all() {
  register_host_app(bus_.get(), app_id_);
  const std::string session_token = new_token(), create_token = new_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(create_token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(session_token.c_str()));
  // The floating args variant is consumed by g_dbus_connection_call inside ask.
  Answer created = ask("CreateSession", g_variant_new("(a{sv})", &options), create_token);
  GVariant* session = nullptr;
  // The results are released on every path; session keeps its own reference from the lookup.
  if (created.results != nullptr) {
    session = g_variant_lookup_value(created.results, "session_handle", nullptr);
    g_variant_unref(created.results);
  }
  // Fails on any of these: no answer, a non-zero code, or a session handle that is missing or
  // neither a string nor an object path.
  if (!created.arrived || created.code != kAnswered || session == nullptr ||
      !(g_variant_is_of_type(session, G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(session, G_VARIANT_TYPE_OBJECT_PATH))) {
    if (session != nullptr) g_variant_unref(session);
    return Outcome::error("the desktop portal opened no shortcut session" +
                          (created.failure.empty() ? std::string() : ": " + created.failure));
  }
  // g_variant_get_string reads both string and object-path values.
  session_ = g_variant_get_string(session, nullptr);
  g_variant_unref(session);
  // Listening from here on: a press may come as soon as the portal has bound the keys.
  listen();

  const std::string bind_token = new_token();
  GVariantBuilder bind_options;
  g_variant_builder_init(&bind_options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&bind_options, "{sv}", "handle_token",
                        g_variant_new_string(bind_token.c_str()));
  Answer bound = ask("BindShortcuts",
                     g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), shortcut_list(offered_),
                                   "", &bind_options),
                     bind_token);
  if (!bound.arrived || bound.code != kAnswered) {
    if (bound.results != nullptr) g_variant_unref(bound.results);
    // Only a declined answer gets its own message; other codes and failures share the general one.
    if (bound.arrived && bound.code == kDeclined) {
      return Outcome::error("the global shortcuts were declined");
    }
    return Outcome::error("the desktop portal bound no shortcuts" +
                          (bound.failure.empty() ? std::string() : ": " + bound.failure));
  }
  GVariant* shortcuts =
      g_variant_lookup_value(bound.results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_unref(bound.results);
  if (shortcuts != nullptr) {
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr)) bound_ids_.insert(id);
    g_variant_unref(shortcuts);
  }
  return Outcome::ok();
}

// Every subscription carries this as data, so stop_listening must run before the object goes away,
// as the destructor does.
void PortalShortcuts::listen() {
  const auto on_shortcut = [](GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* member, GVariant* args, gpointer self) {
    guard_callback("portal shortcut",
                   [&] { static_cast<PortalShortcuts*>(self)->on_signal(member, args); });
  };
  activated_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut, this, nullptr);
  deactivated_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kShortcutsInterface, "Deactivated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut, this, nullptr);
  // Closed is matched on this session's object path only.
  closed_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kSessionInterface, "Closed", session_.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_shortcut, this, nullptr);
  // portal_seen_ keeps the initial vanished callback, which fires if the name is unowned when
  // watching starts, from counting as a loss. Only a portal that was seen and then left loses the
  // shortcuts.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<PortalShortcuts*>(self)->portal_seen_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        guard_callback("portal watch", [&] {
          auto& shortcuts = *static_cast<PortalShortcuts*>(self);
          if (shortcuts.portal_seen_) shortcuts.lose("the desktop portal went away");
        });
      },
      this, nullptr);
}

void PortalShortcuts::on_signal(const char* member, GVariant* args) {
  const std::string_view name = member;
  if (name == "Closed") {
    lose("the desktop portal closed the shortcut session");
    return;
  }
  // Activated and Deactivated carry a session, an id, a timestamp and options; anything else is
  // dropped.
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(args, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  // Drops signals for another session, for ids that were not grabbed, or when no listener is set.
  if (session_ != session || grabbed_ids_.count(id) == 0 || !listener_) return;
  for (const auto& shortcut : offered_) {
    if (shortcut.id != id) continue;
    // The portal's time is not the X server's: the window manager gets no time to compare.
    const KeyCombination combination = shortcut.combination;
    // Activated means a press, and Deactivated, the only other member routed here, means a
    // release.
    listener_(combination, name == "Activated" ? HotkeyState::Pressed : HotkeyState::Released,
              InputTime{});
    return;
  }
}

void PortalShortcuts::lose(const std::string& why) {
  // Empty sets mean nothing is held, which is also the state after a loss, so the reason is
  // reported once.
  if (grabbed_ids_.empty() && bound_ids_.empty()) return;
  stop_listening();
  grabbed_ids_.clear();
  bound_ids_.clear();
  // An empty session_ keeps the destructor from closing it.
  session_.clear();
  if (lost_) lost_(why);
}

void PortalShortcuts::stop_listening() {
  // Zeroing each id lets a second call, such as lose followed by the destructor, unsubscribe
  // nothing twice.
  for (guint* id : {&activated_id_, &deactivated_id_, &closed_id_}) {
    if (*id != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), *id);
    *id = 0;
  }
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  watch_id_ = 0;
}

}  // namespace quillet
