#pragma once

#include <string>

#include "app/application.h"
#include "platform/page_channel.h"

namespace quillet {

// The event a page receives when its window gains (true) or loses (false) the keyboard focus.
inline constexpr const char* kFocusEvent = "quillet:focus";

// Routes one call of the page shown in `from` to the host commands, the database operations,
// the events or the window operations, and replies once on the event-loop thread.
void route_page_call(Application& app, Window& from, const std::string& message, PageReply reply);

}  // namespace quillet
