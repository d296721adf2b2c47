#pragma once

#include <webkit2/webkit2.h>

#include "platform/page_source.h"

namespace quillet {

// Serves the embedded page at the page's origin from `context`. `assets` must outlive it.
void register_page_scheme(WebKitWebContext* context, const PageSource& assets);

}  // namespace quillet
