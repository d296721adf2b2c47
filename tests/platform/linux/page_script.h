#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "base/outcome.h"
#include "platform/window_layer.h"

namespace quillet::testing {

// Runs `body` as an async function in the page's own world, turning the main loop until it
// settles; its value as text, or why it failed or did not finish in time.
Result<std::string> run_in_page(WebKitWebView* view, const std::string& body,
                                std::chrono::seconds timeout);

// The web view of a window the GTK shell made.
WebKitWebView* web_view_of(Window& window);

}  // namespace quillet::testing
