#pragma once

#include <webkit2/webkit2.h>

#include "platform/page_channel.h"

namespace quillet {

// Hands every call of the page in `window` (shown by `view`) to `handler` with a reply that
// answers it once. Calls from any other document are refused. `window` and `handler` must
// outlive `view`; `handler` is read at each call, so it may be replaced meanwhile.
void listen_for_page_calls(WebKitWebView* view, Window& window, const PageCallHandler& handler);

}  // namespace quillet
