/*
 * Rethrows the exception being handled to read its text, logs that text with `where` and returns
 * it.
 */
#include "base/failure_report.h"

#include <exception>

namespace quillet {

std::string report_failure(std::ostream& out, const char* where) noexcept {
  const char* what = "unknown error";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  try {
    out << "quillet: " << where << ": " << what << std::endl;
    return what;
  } catch (...) {
    // A stream that throws while writing gives an empty result instead.
    return {};
  }
}

}  // namespace quillet
