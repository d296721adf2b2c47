#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"
#include "platform/linux/bus/bus_call.h"
#include "platform/linux/glib/callback_target.h"
#include "platform/linux/glib/gobject_ptr.h"
#include "platform/linux/hotkeys/portal_request.h"
#include "platform/linux/linux_platform.h"

namespace quillet {

// Asks whether the desktop portal on `bus` offers global shortcuts (it answers for their version);
// `answered` hears it later on the event-loop thread, no answer in a few seconds counting as no.
// Dropping the call forgets the answer.
std::unique_ptr<BusCall> ask_portal_offers_shortcuts(GDBusConnection* bus,
                                                     std::function<void(bool offered)> answered);

// Global shortcuts bound through the desktop portal: the only way a Wayland compositor hands a
// program keys pressed while another program has the focus. The first grab starts binding every
// offered shortcut in one go; the portal (and the user, in its dialog, for as long as they like)
// answers later on the event-loop thread, while the program runs on.
class PortalShortcuts final : public HotkeyBackend {
 public:
  enum class Bind { NotAsked, Pending, Bound, Failed };
  // The grabbed combinations the portal does not, or no longer, report, and why.
  using LostHandler =
      std::function<void(const std::vector<KeyCombination>& lost, const std::string& why)>;

  // `answer_wait` bounds each wait for the portal's answer, the user's choice included.
  PortalShortcuts(GDBusConnection* bus, std::string app_id, std::vector<PortalShortcut> offered,
                  std::chrono::milliseconds answer_wait);
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  // Quitting while the user still looks at the dialog: the calls are cancelled, the requests and
  // the session closed, and nothing is reported.
  ~PortalShortcuts() override;

  // An offered combination counts as taken at once, unless the portal has already answered
  // without it. Not offered, or taken back since: fails.
  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override { listener_ = std::move(listener); }
  // Called on the event-loop thread when grabbed combinations will not be reported: the bind left
  // them out, was declined, failed or got no answer in time, the portal closed the session or went
  // away. Once the bind has failed or was lost, nothing more is reported by this backend.
  void set_lost_handler(LostHandler lost) { lost_ = std::move(lost); }
  Bind bind_state() const { return state_; }

 private:
  static void on_registered(GObject* bus, GAsyncResult* result, gpointer copy);
  static void on_signal(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                        const gchar* member, GVariant* args, gpointer copy);
  void start();
  void create_session();
  void on_session(PortalAnswer answer);
  void bind_shortcuts();
  void on_bound(PortalAnswer answer);
  void heard(const std::string& path, const char* member, GVariant* args);
  // The whole bind is lost: every grabbed combination is reported, the session closed if open.
  void fail(const std::string& why);
  void report(const std::vector<std::string>& ids, const std::string& why);
  // Ends everything in flight: cancels, unsubscribes, closes what the portal holds open for us.
  void stop();

  GObjectPtr<GDBusConnection> bus_;
  std::string app_id_;
  std::vector<PortalShortcut> offered_;
  std::chrono::milliseconds answer_wait_;
  Bind state_ = Bind::NotAsked;
  std::string failure_;
  GObjectPtr<GCancellable> registering_;
  std::unique_ptr<PortalRequest> request_;
  std::string session_;  // once asked for, the session the portal opens (or will) for us
  std::set<std::string> bound_ids_;
  std::set<std::string> grabbed_ids_;
  HotkeyListener listener_;
  LostHandler lost_;
  guint activated_id_ = 0, deactivated_id_ = 0, closed_id_ = 0, watch_id_ = 0;
  bool portal_seen_ = false;
  CallbackTarget<PortalShortcuts> target_{this};
};

}  // namespace quillet
