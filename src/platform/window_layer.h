#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace quillet {

// PageLost: the page's renderer went away; the platform loads the page again.
// PageLoading: a new document starts loading in the window (the first load, a reload, a
// navigation); the page listens again only once it says it is ready.
// PlaceChanged: the window moved or changed size; a drag reports it many times.
enum class WindowEvent {
  CloseRequested,
  FocusGained,
  FocusLost,
  PageLost,
  PageLoading,
  PlaceChanged
};

// Physical (device) pixels, as the window system reports them.
struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool contains(PixelPoint p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The window system's timestamp of the user input that a request answers (on X11, the server time
// of the key or button event). Window managers give the focus only to a request at least as recent
// as the user's last input; zero when no input of the user's led to the request.
struct InputTime {
  std::uint32_t value = 0;
  friend bool operator==(const InputTime&, const InputTime&) = default;
};

// What the page may ask about a window, read in one go.
struct WindowFacts {
  std::string title;
  double scale_factor = 1;
  PixelPoint inner_position;  // the client area
  PixelPoint outer_position;  // including any frame the window manager adds
  PixelSize inner_size;
  PixelSize outer_size;
  bool visible = false;
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = false;
  bool resizable = false;
  bool maximizable = false;
  bool minimizable = false;
  bool closable = false;
  bool enabled = true;
  bool always_on_top = false;
  bool dark_theme = false;
};

// One live top-level window with its web view. Owned by the shell; lives until the process ends.
// Every call is made on the event-loop thread.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Outcome show() = 0;
  virtual Outcome hide() = 0;
  virtual Result<bool> is_visible() const = 0;

  virtual Outcome center() = 0;
  // Logical pixels.
  virtual Outcome set_position(double x, double y) = 0;
  virtual Outcome set_size(double width, double height) = 0;
  virtual Outcome focus() = 0;
  // Lets the window follow the pointer while the pressed button is held.
  virtual Outcome start_move_drag() = 0;
  virtual Outcome toggle_maximize() = 0;
  virtual WindowFacts facts() const = 0;

  // Stacking and input, for the pin modes and click-through.
  virtual Outcome set_keep_above(bool on) = 0;
  // On: mouse input passes through to whatever lies beneath; keyboard input is unaffected.
  virtual Outcome set_input_passthrough(bool on) = 0;
  virtual Outcome lower_to_bottom() = 0;
  // Brings the window to the foreground with the keyboard focus, on behalf of the input at `when`.
  virtual Outcome present_with_focus(InputTime when) = 0;

  // Hands an event to this window's page (`payload_json` is JSON text).
  virtual void send_to_page(const std::string& event, const std::string& payload_json) = 0;
};

// Called on the event-loop thread for every event of either window. A close request has already
// been cancelled by the platform; the handler decides what happens instead.
using WindowEventHandler = std::function<void(Window&, WindowEvent)>;

}  // namespace quillet
