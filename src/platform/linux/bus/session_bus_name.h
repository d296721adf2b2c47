#pragma once

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/bus/bus_question.h"
#include "platform/linux/bus/session_bus.h"
#include "platform/linux/glib/one_shot_timer.h"
#include "platform/single_copy.h"

namespace quillet {

// One copy per session as a well-known name owned on the session bus, never queued for: the bus
// gives it back when the owner ends, however it ends. Nothing here waits for the bus.
class SessionBusName final : public SingleCopyLock {
 public:
  struct Waits {
    // Until the claim counts as Unanswered and the program goes on meanwhile.
    std::chrono::milliseconds go_on;
    // Until a bus that says nothing counts as no bus.
    std::chrono::milliseconds give_up;
  };
  static constexpr Waits kWaits{std::chrono::seconds(3), std::chrono::seconds(25)};

  // `bus` may be null when there is no session bus; `why` then says what went wrong.
  SessionBusName(GDBusConnection* bus, std::string name, std::string why = {},
                 Waits waits = kWaits);
  // On the user's session bus, connecting from now on.
  static std::unique_ptr<SessionBusName> on_session_bus(std::string name);

  // Without a bus, or when the bus will not answer, the program goes on alone: one line on
  // standard error says a second copy will go unnoticed.
  void claim(CopyClaimAnswer answered) override;

 private:
  SessionBusName(std::unique_ptr<SessionBus> bus, std::string name, Waits waits);
  void go_on_alone(const std::string& why);
  void settle(CopyClaim claim);

  std::unique_ptr<SessionBus> bus_;
  std::string name_;
  Waits waits_;
  bool owned_ = false;
  CopyClaimAnswer answered_;
  std::unique_ptr<OneShotTimer> go_on_;
  std::unique_ptr<BusQuestion> question_;
};

}  // namespace quillet
