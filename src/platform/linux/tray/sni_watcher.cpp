/*
 * Answers in two bus calls, each kept in call_. First the bus daemon is asked whether the
 * watcher's name has an owner; only if it has is the watcher's host property read.
 */
#include "platform/linux/tray/sni_watcher.h"

#include "platform/linux/glib/gobject_ptr.h"

namespace quillet {
namespace {

// Each call waits up to 2000 ms, so a whole probe can take about 4 s.
constexpr int kAnswerTimeoutMs = 2000;

}  // namespace

SniHostProbe::SniHostProbe(GDBusConnection* bus, std::function<void(bool present)> answered)
    : answered_(std::move(answered)) {
  call_ = std::make_unique<BusCall>(
      bus,
      BusMethod{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", G_DBUS_CALL_FLAGS_NO_AUTO_START},
      g_variant_new("(s)", kSniWatcherName), "(b)", kAnswerTimeoutMs,
      [this, bus](GVariantPtr owned, const std::string&) {
        // A reply that did not come leaves has_owner FALSE, which counts as no.
        gboolean has_owner = FALSE;
        if (owned) g_variant_get(owned.get(), "(b)", &has_owner);
        if (!has_owner) return answer(false);
        ask_for_host(bus);
      });
}

void SniHostProbe::ask_for_host(GDBusConnection* bus) {
  call_ = std::make_unique<BusCall>(
      bus,
      BusMethod{kSniWatcherName, kSniWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                G_DBUS_CALL_FLAGS_NO_AUTO_START},
      g_variant_new("(ss)", kSniWatcherInterface, "IsStatusNotifierHostRegistered"), "(v)",
      kAnswerTimeoutMs, [this](GVariantPtr host, const std::string&) {
        if (!host) return answer(false);
        GVariantPtr value(g_variant_get_child_value(host.get(), 0));
        GVariantPtr inner(g_variant_get_variant(value.get()));
        // Get replies (v), and anything but a boolean inside counts as no.
        answer(g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_BOOLEAN) &&
               g_variant_get_boolean(inner.get()));
      });
}

void SniHostProbe::answer(bool present) {
  // Taken out first: whoever hears it may end the probe.
  auto answered = std::move(answered_);
  // A moved-from std::function is left in an unspecified state, so it is cleared explicitly and a
  // second answer calls nothing.
  answered_ = nullptr;
  if (answered) answered(present);
}

}  // namespace quillet
