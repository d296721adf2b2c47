#pragma once

#include <functional>
#include <string>

#include "platform/window_layer.h"

namespace quillet {

// The answer to one call of a page: exactly one of the two, once, on the event-loop thread.
struct PageReply {
  std::function<void(const std::string& json)> resolve;
  std::function<void(const std::string& error)> reject;
};

// A call from the page shown in `from`. `message` is the call as JSON text: {"cmd", "args"}.
using PageCallHandler =
    std::function<void(Window& from, const std::string& message, PageReply reply)>;

}  // namespace quillet
