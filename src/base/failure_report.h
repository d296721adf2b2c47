#pragma once

#include <ostream>
#include <string>

namespace quillet {

// Writes "quillet: <where>: <what>" for the exception being handled to `out` and returns <what>.
// Only inside a catch block. For a failure that must stop where it is (a C callback's frame, an
// event nobody waits on) and still be seen.
std::string report_failure(std::ostream& out, const char* where) noexcept;

}  // namespace quillet
