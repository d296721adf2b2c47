/*
 * Keeps one copy of the program per session by owning a well-known name on the session bus.
 * `claim` starts a timer that answers Unanswered after `go_on`, while a BusQuestion waits up to
 * `give_up` for the connection and then requests the name. The bus's answer, its failure or a
 * missing bus all end in `settle`, which drops the timer and the question and answers once more. A
 * failed or missing bus is reported on standard error and treated as Claimed.
 */
#include "platform/linux/bus/session_bus_name.h"

#include <cstdio>

#include "platform/linux/bus/dbus_call_result.h"

namespace quillet {
namespace {

// Said when the claim has to be assumed, since no bus confirmed it.
void report_unchecked(const std::string& name, const std::string& why) {
  std::fprintf(stderr,
               "quillet: cannot own %s on the session bus (%s); another copy would go "
               "unnoticed\n",
               name.c_str(), why.c_str());
}

}  // namespace

// An empty `why` becomes "no session bus".
SessionBusName::SessionBusName(GDBusConnection* bus, std::string name, std::string why, Waits waits)
    : SessionBusName(std::make_unique<SessionBus>(bus, why.empty() ? "no session bus" : why),
                     std::move(name), waits) {}

SessionBusName::SessionBusName(std::unique_ptr<SessionBus> bus, std::string name, Waits waits)
    : bus_(std::move(bus)), name_(std::move(name)), waits_(waits) {}

std::unique_ptr<SessionBusName> SessionBusName::on_session_bus(std::string name) {
  // Uses `new` because `std::make_unique` cannot reach the private constructor.
  return std::unique_ptr<SessionBusName>(
      new SessionBusName(std::make_unique<SessionBus>(), std::move(name), kWaits));
}

void SessionBusName::claim(CopyClaimAnswer answered) {
  // Once owned, a later claim answers at once without asking the bus again.
  if (owned_) return answered(CopyClaim::Claimed);
  answered_ = std::move(answered);
  go_on_ = std::make_unique<OneShotTimer>(waits_.go_on, [this] {
    // The timer may be dropped inside its own callback because OneShotTimer takes `fire` out
    // first. `answered_` is kept, so the same callback still gets the final answer from `settle`
    // after Unanswered.
    go_on_.reset();
    answered_(CopyClaim::Unanswered);
  });
  question_ = std::make_unique<BusQuestion>(
      *bus_, waits_.give_up, [this](BusQuestion::Unanswered stage, const std::string& why) {
        // A missing bus passes on its own reason; a bus that stays silent gets a fixed text.
        go_on_alone(stage == BusQuestion::Unanswered::NoBus
                        ? why
                        : "the session bus did not answer in time");
      });
  question_->ask([this](GDBusConnection* bus) -> std::shared_ptr<void> {
    return request_bus_name(bus, name_, [this](Result<bool> owned) {
      if (!owned.is_ok()) return go_on_alone(owned.message());
      // Remembered so that later claims skip the bus.
      owned_ = owned.value();
      settle(owned_ ? CopyClaim::Claimed : CopyClaim::HeldByAnother);
    });
  });
}

void SessionBusName::go_on_alone(const std::string& why) {
  report_unchecked(name_, why);
  settle(CopyClaim::Claimed);
}

void SessionBusName::settle(CopyClaim claim) {
  // Dropping the timer first keeps a late Unanswered from following the final answer.
  go_on_.reset();
  question_.reset();
  // Taken out first: it is answered once, and the answer may end this object.
  auto answered = std::move(answered_);
  // Set to null explicitly, since a moved-from std::function is left in an unspecified state.
  answered_ = nullptr;
  if (answered) answered(claim);
}

}  // namespace quillet
