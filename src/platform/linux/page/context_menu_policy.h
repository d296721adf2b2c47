#pragma once

#include <webkit2/webkit2.h>

namespace quillet {

// Leaves only the editing entries (cut, copy, paste, input methods, spelling...) in `menu`, with
// no separator at either end or twice in a row. Returns false when nothing is left to show.
bool keep_editing_entries(WebKitContextMenu* menu);

// A widget is not a browser: the web view's own menu keeps what helps with typing and never
// offers Back, Reload or Inspect, which would take the page away from under the user.
void keep_context_menu_to_editing(WebKitWebView* view);

}  // namespace quillet
