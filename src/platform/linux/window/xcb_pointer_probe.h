#pragma once

#include "platform/pointer_probe.h"

namespace quillet {

// Probes over a connection of the watcher's own: XCB reports errors per request, so a board
// that cannot be read is simply "no rectangle", with no process-wide error handler involved.
class XcbPointerProbes final : public PointerProbeSource {
 public:
  PointerProbeFactory for_window(Window& board) override;
};

}  // namespace quillet
