/*
 * Picks the largest binary unit the size reaches. Sizes under 1024 print as whole bytes, KiB
 * rounds to a whole number, and MiB and GiB keep one decimal. For example, 1536 gives "2 KiB" and
 * 1572864 gives "1.5 MiB".
 */
#include "cli/size_text.h"

#include <cstdio>

namespace quillet {

std::string size_text(std::uintmax_t bytes) {
  constexpr double kKiB = 1024.0, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  char text[32];
  const auto value = static_cast<double>(bytes);
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%ju B", bytes);
  } else if (value < kMiB) {
    std::snprintf(text, sizeof text, "%.0f KiB", value / kKiB);
  } else if (value < kGiB) {
    std::snprintf(text, sizeof text, "%.1f MiB", value / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%.1f GiB", value / kGiB);
  }
  return text;
}

}  // namespace quillet
