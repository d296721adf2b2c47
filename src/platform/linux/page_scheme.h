#pragma once

#include <webkit2/webkit2.h>

#include "app/page_assets.h"

namespace quillet {

inline constexpr const char* kPageScheme = "quillet";
inline constexpr const char* kPageHost = "localhost";

// Serves the embedded page on quillet://localhost/ from `context`. `assets` must outlive it.
void register_page_scheme(WebKitWebContext* context, const PageAssets& assets);

}  // namespace quillet
