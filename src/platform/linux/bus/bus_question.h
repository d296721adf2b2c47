#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/bus/session_bus.h"
#include "platform/linux/glib/one_shot_timer.h"

namespace quillet {

// One question for the session bus under one deadline over connecting and answering both, for a
// part that goes on without the bus rather than wait for it. Once the bus is there the question
// is put; its answer goes to the asker's own callback, which then drops this. Otherwise
// `unanswered` hears why, once, with this already quiet; it may end this and its asker. Dropping
// it forgets the connecting, the question and the deadline. Event-loop thread only.
class BusQuestion {
 public:
  enum class Unanswered {
    NoBus,       // there is no session bus, for the reason given
    Connecting,  // the deadline passed before the bus was there
    Asking,      // the deadline passed after the question was put
  };
  // Puts the question on `bus`; what it returns (the pending call) lives as long as this does.
  using Ask = std::function<std::shared_ptr<void>(GDBusConnection* bus)>;
  using Silence = std::function<void(Unanswered stage, const std::string& why)>;

  // The deadline starts now. `bus` must outlive this; its connection outlives the question.
  BusQuestion(SessionBus& bus, std::chrono::milliseconds wait, Silence unanswered);
  ~BusQuestion();
  // Puts the question once the bus is there. A bus known to be missing is said at once, before
  // this returns: the caller keeps nothing of its own it must touch afterwards.
  void ask(Ask ask);
  BusQuestion(const BusQuestion&) = delete;
  BusQuestion& operator=(const BusQuestion&) = delete;

 private:
  void quiet();
  void give_up(Unanswered stage, const std::string& why);

  SessionBus& bus_;
  Silence unanswered_;
  std::shared_ptr<void> pending_;
  std::unique_ptr<OneShotTimer> deadline_;
};

}  // namespace quillet
