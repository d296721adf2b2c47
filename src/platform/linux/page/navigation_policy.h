#pragma once

#include <webkit2/webkit2.h>

namespace quillet {

// Keeps `view` on the program's page: navigation anywhere else and new windows are ignored.
void keep_to_page_origin(WebKitWebView* view);

}  // namespace quillet
