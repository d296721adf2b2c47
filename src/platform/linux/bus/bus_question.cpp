/*
 * Waits for the session bus, puts one question, and gives up under a single deadline timer.
 * give_up empties the callback before calling it, so the callback is heard at most once.
 */
#include "platform/linux/bus/bus_question.h"

namespace quillet {

BusQuestion::BusQuestion(SessionBus& bus, std::chrono::milliseconds wait, Silence unanswered)
    : bus_(bus),
      unanswered_(std::move(unanswered)),
      deadline_(std::make_unique<OneShotTimer>(
          wait, [this] { give_up(pending_ ? Unanswered::Asking : Unanswered::Connecting, {}); })) {}

void BusQuestion::ask(Ask ask) {
  bus_.when_ready([this, ask = std::move(ask)](GDBusConnection* bus, const std::string& why) {
    if (bus == nullptr) return give_up(Unanswered::NoBus, why);
    pending_ = ask(bus);
  });
}

BusQuestion::~BusQuestion() {
  quiet();
}

void BusQuestion::quiet() {
  deadline_.reset();
  // Replacing the bus's waiting callback with an empty one drops the lambda that holds this, so a
  // late connection never reaches it.
  bus_.when_ready([](GDBusConnection*, const std::string&) {});
}

void BusQuestion::give_up(Unanswered stage, const std::string& why) {
  quiet();
  pending_.reset();
  // Taken out first: it may end this object.
  auto unanswered = std::move(unanswered_);
  unanswered_ = nullptr;
  if (unanswered) unanswered(stage, why);
}

}  // namespace quillet
