/*
 * Writes a caught callback exception to standard error and returns its text.
 */
#include "platform/linux/glib/callback_guard.h"

#include <iostream>

#include "base/failure_report.h"

namespace quillet {

std::string report_callback_failure(const char* where) noexcept {
  return report_failure(std::cerr, where);
}

}  // namespace quillet
