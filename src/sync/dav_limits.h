#pragma once

#include <cstddef>

namespace quillet::sync {

// What a server's XML answer may cost us. Far above what a real calendar server sends (a
// multiget of a few hundred tasks is well under a megabyte), low enough that a hostile or broken
// server cannot make the host hold gigabytes.
inline constexpr std::size_t kMaxMultistatusBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxPropertyTextBytes = 1024 * 1024;
// WebDAV answers nest about eight levels (multistatus/response/propstat/prop/...); anything far
// deeper is an attack on the walk, not a calendar.
inline constexpr int kMaxXmlDepth = 48;

}  // namespace quillet::sync
