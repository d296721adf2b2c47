#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillet {

enum class WindowEvent { CloseRequested, FocusGained, FocusLost };

// One live top-level window with its web view. Owned by the shell; lives until the process ends.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Outcome show() = 0;
  virtual Outcome hide() = 0;
  virtual Result<bool> is_visible() const = 0;
};

// Called on the event-loop thread for every event of either window. A close request has already
// been cancelled by the platform; the handler decides what happens instead.
using WindowEventHandler = std::function<void(Window&, WindowEvent)>;

}  // namespace quillet
