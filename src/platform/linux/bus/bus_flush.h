#pragma once

#include <gio/gio.h>

#include <chrono>

namespace quillet {

// Lets what is queued for `bus` leave before the program does, waiting `at_most` for it: a bus
// that takes nothing more must not hold up the way out. Runs no other event of the program.
void flush_before_leaving(GDBusConnection* bus, std::chrono::milliseconds at_most);

}  // namespace quillet
