#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillet {

// Logical (device-independent) pixels; the window system applies the monitor's scale.
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPoint&, const LogicalPoint&) = default;
};

enum class ColorTheme { FollowSystem, Light, Dark };

// One window's fixed configuration.
struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  bool centered = true;
  // Where the window first appears when it is not centred.
  std::optional<LogicalPoint> position;
  bool create_at_startup = true;
  bool visible = true;
  bool decorations = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool transparent = false;
  // The radius of the rounded corners the page draws over the whole window, when it does.
  std::optional<double> corner_radius;
  bool focus_on_show = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool content_protected = false;
  bool visible_on_all_workspaces = false;
  ColorTheme theme = ColorTheme::FollowSystem;
  // Empty means the web view's default.
  std::optional<std::string> background_color;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
};

// The product's fixed configuration, built into the program and never read from a file.
struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::vector<WindowConfig> windows;
  std::string page;
  std::optional<std::string> content_security_policy;
};

inline constexpr const char* kBoardLabel = "main";
inline constexpr const char* kQuickEntryLabel = "entry";

}  // namespace quillet
