#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkey_backend.h"
#include "platform/linux/gobject_ptr.h"

namespace quillet {

inline constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// A shortcut offered to the portal: its id, its keys, and what it does in the desktop's words.
struct PortalShortcut {
  std::string id;
  KeyCombination combination;
  std::string description;
};

// Whether the desktop portal on `bus` offers global shortcuts (it answers for their version).
bool portal_offers_shortcuts(GDBusConnection* bus);

// Global shortcuts bound through the desktop portal: the only way a Wayland compositor hands a
// program keys pressed while another program has the focus. All offered shortcuts are bound in
// one go on the first grab; the portal (and the user, in its dialog) decides which it grants.
class PortalShortcuts final : public HotkeyBackend {
 public:
  // `answer_wait` bounds each wait for the portal's answer, the user's choice included.
  PortalShortcuts(GDBusConnection* bus, std::string app_id, std::vector<PortalShortcut> offered,
                  std::chrono::milliseconds answer_wait);
  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;
  ~PortalShortcuts() override;

  // Fails when the portal does not bind the combination: declined, not offered, no answer.
  Outcome grab(const KeyCombination& combination) override;
  void set_listener(HotkeyListener listener) override { listener_ = std::move(listener); }
  // Called once, on the event-loop thread, when the portal takes its shortcuts back (the session
  // closed, the portal went away); nothing is reported by this backend afterwards.
  void set_lost_handler(std::function<void(const std::string& why)> lost) {
    lost_ = std::move(lost);
  }

 private:
  struct Answer {
    bool arrived = false;
    guint32 code = 2;
    GVariant* results = nullptr;  // owned
    std::string failure;
  };
  Outcome bind_all();
  Answer ask(const char* method, GVariant* args, const std::string& token);
  std::string request_path(const std::string& token) const;
  void listen();
  void on_signal(const char* member, GVariant* args);
  void lose(const std::string& why);
  void stop_listening();

  GObjectPtr<GDBusConnection> bus_;
  std::string app_id_;
  std::vector<PortalShortcut> offered_;
  std::chrono::milliseconds answer_wait_;
  bool asked_ = false;
  std::string bind_failure_;
  std::string session_;
  std::set<std::string> bound_ids_;
  std::set<std::string> grabbed_ids_;
  HotkeyListener listener_;
  std::function<void(const std::string&)> lost_;
  guint activated_id_ = 0, deactivated_id_ = 0, closed_id_ = 0, watch_id_ = 0;
  bool portal_seen_ = false;
};

}  // namespace quillet
