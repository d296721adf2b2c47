#include "platform/linux/glib/callback_guard.h"

#include <cstdio>
#include <exception>

namespace quillet {

std::string report_callback_failure(const char* where) noexcept {
  const char* what = "unknown error";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "quillet: %s: %s\n", where, what);
  try {
    return what;
  } catch (...) {
    return {};
  }
}

}  // namespace quillet
