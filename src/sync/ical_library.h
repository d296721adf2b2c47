#pragma once

#include <libical/ical.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace quillet::sync {

// libical's process-wide set-up, done once before its first use: its errors only set its
// thread-local error code (they would otherwise abort the process on a server's bad data), and
// unknown parameters are kept.
//
// Threads: parsing and printing touch only the component at hand and thread-local state
// (error code, the library's string ring), so separate objects may be handled on separate
// threads; the set-up above is process-wide and is done once, under std::call_once; the built-in
// time zones are a shared cache that the library guards itself.
void prepare_libical();

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct PropertyFree {
  void operator()(icalproperty* property) const { icalproperty_free(property); }
};
using Property = std::unique_ptr<icalproperty, PropertyFree>;

// A string the library allocated for the caller (the *_r functions), as a std::string.
std::string take_library_string(char* text);

// The property as the library prints it (folded, escaped), without its final line end; the
// property is freed.
std::string printed(icalproperty* property);

// The instant of a date-time (UTC, in a known zone, or floating read as local time); nothing for
// a date or a time the library could not read.
std::optional<std::chrono::sys_seconds> instant_of(icaltimetype time);

// The property's date-time with its TZID resolved against `component`'s calendar or, failing
// that, the library's built-in zones. A TZID found in neither reads as floating.
icaltimetype zoned_time(icalproperty* property, icalcomponent* component);

// The local day of a DATE or DATE-TIME ("YYYY-MM-DD"); a floating time keeps its own day.
std::optional<std::string> local_day_of(icaltimetype time);

}  // namespace quillet::sync
