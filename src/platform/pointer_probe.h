#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/window_layer.h"

namespace quillet {

// Reads the pointer and the board's frame rectangle from a thread other than the event loop,
// without going through the toolkit.
class PointerProbe {
 public:
  virtual ~PointerProbe() = default;
  virtual std::optional<PixelPoint> pointer() = 0;
  // The board's rectangle including any frame; nothing when the window cannot be read.
  virtual std::optional<PixelRect> board_frame() = 0;
  // Physical pixels per logical pixel of the board now (2 on a doubled display).
  virtual double board_scale() = 0;
};

// Opens a probe; nothing when the window system cannot be reached. The probe may then be used
// from another thread.
using PointerProbeFactory = std::function<std::unique_ptr<PointerProbe>()>;

class PointerProbeSource {
 public:
  virtual ~PointerProbeSource() = default;
  // Called on the event-loop thread, like the factory it gives; the probe that opens works on
  // the watcher's thread.
  virtual PointerProbeFactory for_window(Window& board) = 0;
};

}  // namespace quillet
