/*
 * Binds global shortcuts through the desktop portal in a chain of asynchronous steps. The first
 * grab subscribes to the shortcut and session signals, watches the portal's name and registers the
 * app id; then it creates a session and binds every offered shortcut in it, each answer coming
 * through a PortalRequest. state_ goes from NotAsked to Pending and ends Bound or Failed.
 * grabbed_ids_ holds what callers asked for and bound_ids_ what the portal confirmed; a press is
 * passed on only for ids in both. Losses reach the lost handler through fail or report, and stop
 * undoes whatever is in flight.
 */
#include "platform/linux/hotkeys/portal_shortcuts.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/bus/bus_flush.h"
#include "platform/linux/glib/callback_guard.h"
#include "platform/linux/bus/dbus_call_result.h"
#include "platform/linux/hotkeys/portal_trigger.h"

namespace quillet {
namespace {

constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr const char* kRegistryInterface = "org.freedesktop.host.portal.Registry";
// Response codes of a portal request. Any code other than kAnswered fails the step; kDeclined only
// picks the message.
constexpr guint32 kAnswered = 0, kDeclined = 1;
constexpr gint kRegisterWaitMs = 5000;
constexpr gint kProbeWaitMs = 5000;
constexpr std::chrono::milliseconds kFlushWait{500};
using Target = CallbackTarget<PortalShortcuts>;

// One counter serves every instance in the process. The first call gives "quillet1", the next
// "quillet2", so the session and request tokens differ.
std::string new_token() {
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
    // The trigger is only a preference; the ids actually bound come back in on_bound.
    const std::string trigger = portal_trigger(shortcut.combination);
    g_variant_builder_add(&props, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger.c_str()));
    g_variant_builder_add(&list, "(sa{sv})", shortcut.id.c_str(), &props);
  }
  return g_variant_builder_end(&list);
}

std::string with_cause(std::string what, const std::string& cause) {
  return cause.empty() ? what : what + ": " + cause;
}

}  // namespace

// Reading the interface's version property serves as the question. Any reply, whatever the
// version, counts as offered; an error or timeout counts as not offered.
std::unique_ptr<BusCall> ask_portal_offers_shortcuts(GDBusConnection* bus,
                                                     std::function<void(bool offered)> answered) {
  return std::make_unique<BusCall>(
      bus, BusMethod{kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get"},
      g_variant_new("(ss)", kShortcutsInterface, "version"), "(v)", kProbeWaitMs,
      [answered = std::move(answered)](GVariantPtr reply, const std::string&) {
        answered(reply != nullptr);
      });
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus, std::string app_id,
                                 std::vector<PortalShortcut> offered,
                                 std::chrono::milliseconds answer_wait)
    : bus_(ref_object(bus)),
      app_id_(std::move(app_id)),
      offered_(std::move(offered)),
      answer_wait_(answer_wait) {}

PortalShortcuts::~PortalShortcuts() {
  // Only a backend that started a bind has closing calls queued on the bus to flush.
  const bool asked = state_ != Bind::NotAsked;
  stop();
  // The program may be on its way out: the closing words must leave before it does.
  if (asked) flush_before_leaving(bus_.get(), kFlushWait);
}

Outcome PortalShortcuts::grab(const KeyCombination& combination) {
  const auto shortcut = std::find_if(offered_.begin(), offered_.end(), [&](const auto& offered) {
    return offered.combination.same_keys(combination);
  });
  if (shortcut == offered_.end()) {
    return Outcome::error("the desktop portal was not offered " + combination.text);
  }
  // After a failure every grab fails with the stored reason. While Pending, any offered
  // combination is accepted at once.
  if (state_ == Bind::Failed) return Outcome::error(failure_);
  if (state_ == Bind::Bound && bound_ids_.count(shortcut->id) == 0) {
    return Outcome::error("the desktop portal did not bind " + combination.text);
  }
  grabbed_ids_.insert(shortcut->id);
  // Only the first grab starts the bind. Later grabs just join grabbed_ids_, since the bind
  // already sends all offered shortcuts.
  if (state_ == Bind::NotAsked) start();
  return Outcome::ok();
}

void PortalShortcuts::start() {
  state_ = Bind::Pending;
  // Listening from the start: a press may come as soon as the portal has bound the keys.
  const auto subscribe = [this](const char* interface, const char* member, const char* path) {
    return g_dbus_connection_signal_subscribe(bus_.get(), kPortalName, interface, member, path,
                                              nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                              target_.give(), Target::forget);
  };
  activated_id_ = subscribe(kShortcutsInterface, "Activated", kPortalPath);
  deactivated_id_ = subscribe(kShortcutsInterface, "Deactivated", kPortalPath);
  closed_id_ = subscribe(kSessionInterface, "Closed", nullptr);
  // The vanished handler may run for a name that never had an owner; portal_seen_ limits failure
  // to losing a portal that had appeared.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer copy) {
        if (PortalShortcuts* self = Target::find(copy)) self->portal_seen_ = true;
      },
      [](GDBusConnection*, const gchar*, gpointer copy) {
        PortalShortcuts* self = Target::find(copy);
        if (self == nullptr || !self->portal_seen_) return;
        guard_callback("desktop portal watch", [&] {
          // Clearing the session first keeps stop from sending Close to a portal that is gone.
          self->session_.clear();
          self->fail("the desktop portal went away");
        });
      },
      target_.give(), Target::forget);
  // Only a host program needs it, and older portals do not offer it: its failure changes nothing.
  registering_ = adopt_object(g_cancellable_new());
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kRegistryInterface, "Register",
                         g_variant_new("(s@a{sv})", app_id_.c_str(),
                                       g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kRegisterWaitMs, registering_.get(),
                         on_registered, target_.give());
}

void PortalShortcuts::on_registered(GObject* bus, GAsyncResult* result, gpointer copy) {
  // finish_call's result is dropped, so a failed Register still leads on to create_session.
  guard_callback("desktop portal registration", [&] { finish_call(bus, result); });
  PortalShortcuts* self = Target::find(copy);
  Target::forget(copy);
  // A bind that failed meanwhile, for example because the portal went away, opens no session.
  if (self == nullptr || self->state_ != Bind::Pending) return;
  // If create_session throws, the second handler turns the message into a failure of the bind.
  guard_callback(
      "desktop portal registration", [&] { self->create_session(); },
      [&](const std::string& what) { self->fail(what); });
}

void PortalShortcuts::create_session() {
  const std::string session_token = new_token(), request_token = new_token();
  // The session path is known before the portal answers, so Closed signals and stop's Close can
  // name it while CreateSession is still pending.
  session_ = PortalRequest::object_path(bus_.get(), "session", session_token);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(request_token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(session_token.c_str()));
  // Assigning request_ destroys any earlier PortalRequest. The raw `this` in the report is valid
  // because request_ is a member and goes with this object.
  request_ = std::make_unique<PortalRequest>(
      bus_.get(), kShortcutsInterface, "CreateSession", g_variant_new("(a{sv})", &options),
      request_token, answer_wait_, [this](PortalAnswer answer) { on_session(std::move(answer)); });
}

void PortalShortcuts::on_session(PortalAnswer answer) {
  GVariantPtr session(answer.results
                          ? g_variant_lookup_value(answer.results.get(), "session_handle", nullptr)
                          : nullptr);
  // The handle is accepted whether it is typed as a string or as an object path.
  if (!answer.arrived() || answer.code != kAnswered || !session ||
      !(g_variant_is_of_type(session.get(), G_VARIANT_TYPE_STRING) ||
        g_variant_is_of_type(session.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
    // Without an answer the session may yet be opened, and is closed; with one, there is none.
    if (answer.arrived()) session_.clear();
    fail(with_cause("the desktop portal opened no shortcut session", answer.failure));
    return;
  }
  session_ = g_variant_get_string(session.get(), nullptr);
  bind_shortcuts();
}

void PortalShortcuts::bind_shortcuts() {
  const std::string token = new_token();
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  // The empty string is the parent window. Every offered shortcut is sent, not just the grabbed
  // ones, so later grabs need no second bind.
  request_ = std::make_unique<PortalRequest>(
      bus_.get(), kShortcutsInterface, "BindShortcuts",
      g_variant_new("(o@a(sa{sv})sa{sv})", session_.c_str(), shortcut_list(offered_), "", &options),
      token, answer_wait_, [this](PortalAnswer answer) { on_bound(std::move(answer)); });
}

void PortalShortcuts::on_bound(PortalAnswer answer) {
  if (!answer.arrived() || answer.code != kAnswered) {
    fail(answer.arrived() && answer.code == kDeclined
             ? "the global shortcuts were declined"
             : with_cause("the desktop portal bound no shortcuts", answer.failure));
    return;
  }
  // Only ids listed in the answer count as bound. An answer without the list binds none, and every
  // grabbed id is then reported lost.
  GVariantPtr shortcuts(
      g_variant_lookup_value(answer.results.get(), "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  if (shortcuts) {
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts.get());
    const gchar* id = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr)) bound_ids_.insert(id);
  }
  // Set before reporting, so a grab made from the lost handler is judged against the bound ids.
  state_ = Bind::Bound;
  std::vector<std::string> left_out;
  for (const auto& id : grabbed_ids_) {
    if (bound_ids_.count(id) == 0) left_out.push_back(id);
  }
  if (left_out.empty()) return;
  // Removing the left-out ids makes heard drop their presses, and this report is the only one they
  // get.
  for (const auto& id : left_out) grabbed_ids_.erase(id);
  std::string texts;
  for (const auto& shortcut : offered_) {
    if (std::count(left_out.begin(), left_out.end(), shortcut.id) == 0) continue;
    // The texts are joined in offered_ order, separated by ", ".
    texts += (texts.empty() ? "" : ", ") + shortcut.combination.text;
  }
  report(left_out, "the desktop portal did not bind " + texts);
}

void PortalShortcuts::on_signal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                const gchar* member, GVariant* args, gpointer copy) {
  PortalShortcuts* self = Target::find(copy);
  if (self == nullptr) return;
  guard_callback("desktop portal shortcut", [&] { self->heard(path, member, args); });
}

void PortalShortcuts::heard(const std::string& path, const char* member, GVariant* args) {
  const std::string_view name = member;
  if (name == "Closed") {
    // Closed is subscribed for any path, so closings of other sessions are ignored.
    if (path != session_) return;
    session_.clear();
    fail("the desktop portal closed the shortcut session");
    return;
  }
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(osta{sv})"))) return;
  const gchar* session = nullptr;
  const gchar* id = nullptr;
  g_variant_get(args, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  // A signal counts only for this session, for an id that is both bound and grabbed, and only once
  // a listener is set; anything else is dropped.
  if (session_ != session || bound_ids_.count(id) == 0 || grabbed_ids_.count(id) == 0 ||
      !listener_) {
    return;
  }
  for (const auto& shortcut : offered_) {
    if (shortcut.id != id) continue;
    // The portal's time is not the X server's: the window manager gets no time to compare.
    const KeyCombination combination = shortcut.combination;
    // Deactivated is the only other member subscribed with this body, so it means release.
    listener_(combination, name == "Activated" ? HotkeyState::Pressed : HotkeyState::Released,
              InputTime{});
    return;
  }
}

void PortalShortcuts::fail(const std::string& why) {
  // fail runs at most once, so the lost handler hears of a lost bind once.
  if (state_ == Bind::Failed) return;
  state_ = Bind::Failed;
  failure_ = why;
  stop();
  // The ids are copied before the sets are emptied. A grab made from the lost handler then sees a
  // failed, empty bind.
  const std::vector<std::string> grabbed(grabbed_ids_.begin(), grabbed_ids_.end());
  grabbed_ids_.clear();
  bound_ids_.clear();
  report(grabbed, why);
}

void PortalShortcuts::report(const std::vector<std::string>& ids, const std::string& why) {
  std::vector<KeyCombination> lost;
  for (const auto& shortcut : offered_) {
    if (std::count(ids.begin(), ids.end(), shortcut.id) != 0) lost.push_back(shortcut.combination);
  }
  // With no lost handler, or no offered id among `ids`, nothing is reported.
  if (!lost.empty() && lost_) lost_(lost, why);
}

void PortalShortcuts::stop() {
  // Destroying the request cancels its call and closes its request object without reporting.
  request_.reset();
  if (registering_) g_cancellable_cancel(registering_.get());
  for (guint* id : {&activated_id_, &deactivated_id_, &closed_id_}) {
    if (*id != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), *id);
    *id = 0;
  }
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  watch_id_ = 0;
  // The session is closed even before CreateSession has answered, because the portal may still
  // open it at the known path.
  if (!session_.empty()) close_portal_object(bus_.get(), session_, kSessionInterface);
  session_.clear();
}

}  // namespace quillet
