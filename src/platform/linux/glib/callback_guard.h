#pragma once

#include <string>
#include <utility>

namespace quillet {

// GLib, GTK, WebKit and Xlib call us from C frames that a C++ exception must never unwind. Every
// entry point from them runs its body through one of these guards.

// Writes "quillet: <where>: <what>" for the exception being handled to standard error and returns
// <what>. Only inside a catch block.
std::string report_callback_failure(const char* where) noexcept;

// Runs `body`. An exception it throws is reported and its text handed to `on_error`, which
// answers whoever waits (a page call, a resource request); nothing leaves the guard.
template <typename Body, typename OnError>
void guard_callback(const char* where, Body&& body, OnError&& on_error) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    const std::string what = report_callback_failure(where);
    try {
      std::forward<OnError>(on_error)(what);
    } catch (...) {
      report_callback_failure(where);
    }
  }
}

template <typename Body>
void guard_callback(const char* where, Body&& body) noexcept {
  guard_callback(where, std::forward<Body>(body), [](const std::string&) {});
}

}  // namespace quillet
