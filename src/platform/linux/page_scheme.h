#pragma once

#include <webkit2/webkit2.h>

#include "platform/page_source.h"

namespace quillet {

inline constexpr const char* kPageScheme = "quillet";
inline constexpr const char* kPageHost = "localhost";

// Serves the embedded page on quillet://localhost/ from `context`. `assets` must outlive it.
void register_page_scheme(WebKitWebContext* context, const PageSource& assets);

}  // namespace quillet
