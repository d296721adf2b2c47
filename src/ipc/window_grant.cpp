/*
 * Holds the fixed table of window operations a page may call and runs them on the calling window
 * or on one named by "label". WindowGrant::call ignores names outside the "window." and "webview."
 * prefixes, refuses any name not in the table, picks the target window, and hands the entry a
 * Context bundling name, arguments, window, config and screen. Change operations turn the window's
 * Outcome into a null reply or its error text. Queries read the window's facts or the screen's
 * monitors into JSON with camel-case keys.
 */
#include "ipc/window_grant.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace quillet {
namespace {

using nlohmann::json;
using Reply = Result<json>;

json point(PixelPoint p) {
  return {{"x", p.x}, {"y", p.y}};
}
json size(PixelSize s) {
  return {{"width", s.width}, {"height", s.height}};
}
// Bounds and work area are each split into a position and a size object, so the page reads for
// example workArea.size.width.
json monitor(const MonitorInfo& m) {
  return {{"name", m.name},
          {"position", point({m.bounds.x, m.bounds.y})},
          {"size", size({m.bounds.width, m.bounds.height})},
          {"workArea",
           {{"position", point({m.work_area.x, m.work_area.y})},
            {"size", size({m.work_area.width, m.work_area.height})}}},
          {"scaleFactor", m.scale_factor}};
}
// A missing monitor becomes JSON null, not an error.
json monitor_or_null(const std::optional<MonitorInfo>& m) {
  return m ? monitor(*m) : json();
}

// The first monitor whose bounds contain the point wins; a point outside all of them gives
// nothing.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, PixelPoint p) {
  for (const auto& m : monitors) {
    if (m.bounds.contains(p)) return m;
  }
  return std::nullopt;
}

// Success carries no value, so the page receives null.
Reply done(const Outcome& outcome) {
  if (!outcome.is_ok()) return Reply::error(outcome.message());
  return json();
}

// Reads a numeric argument; the error names the operation and the key.
std::optional<double> number_arg(std::string_view op, const json& args, const char* key,
                                 std::string& error) {
  // Window coordinates and sizes: anything far beyond any screen is a mistake, not a place.
  constexpr double kLimit = 1e6;
  const auto it = args.find(key);
  // A missing key, a non-number and a magnitude above 1e6 all give the same error; x = 2e6 is
  // refused just as an absent x is.
  if (it == args.end() || !it->is_number() || std::abs(it->get<double>()) > kLimit) {
    error = std::string(op) + ": argument \"" + key + "\" must be a number";
    return std::nullopt;
  }
  return it->get<double>();
}

// References borrowed for the single call WindowGrant::call builds it for.
struct Context {
  std::string_view name;
  const json& args;
  Window& window;
  const ShellConfig& config;
  const Screen& screen;
};

// Both arguments are read before anything is applied, stopping at the first bad one, so
// set_position without "x" reports "x" and never moves the window.
Reply two_numbers(const Context& c, const char* a, const char* b,
                  const std::function<Outcome(double, double)>& apply) {
  std::string error;
  const auto first = number_arg(c.name, c.args, a, error);
  if (!first) return Reply::error(error);
  const auto second = number_arg(c.name, c.args, b, error);
  if (!second) return Reply::error(error);
  return done(apply(*first, *second));
}

using Operation = std::function<Reply(const Context&)>;

// Built once on first use. std::less<> lets find take the string_view name without first building
// a string.
const std::map<std::string, Operation, std::less<>>& operations() {
  static const std::map<std::string, Operation, std::less<>> table{
      // Changes.
      {"window.show", [](const Context& c) { return done(c.window.show()); }},
      {"window.hide", [](const Context& c) { return done(c.window.hide()); }},
      {"window.center", [](const Context& c) { return done(c.window.center()); }},
      {"window.set_position",
       [](const Context& c) {
         return two_numbers(c, "x", "y",
                            [&](double x, double y) { return c.window.set_position(x, y); });
       }},
      {"window.set_size",
       [](const Context& c) {
         return two_numbers(c, "width", "height",
                            [&](double w, double h) { return c.window.set_size(w, h); });
       }},
      {"window.set_focus", [](const Context& c) { return done(c.window.focus()); }},
      {"window.start_dragging", [](const Context& c) { return done(c.window.start_move_drag()); }},
      {"window.toggle_maximize",
       [](const Context& c) -> Reply {
         // Only from a drag region, and only for a window the user may resize.
         if (!c.window.facts().resizable) return json();
         // A window that is not resizable answers null and stays as it is, the same reply a
         // successful toggle gives.
         return done(c.window.toggle_maximize());
       }},
      // Queries.
      {"window.label", [](const Context& c) -> Reply { return json(c.window.label()); }},
      {"window.title", [](const Context& c) -> Reply { return json(c.window.facts().title); }},
      {"window.theme",
       [](const Context& c) -> Reply {
         return json(c.window.facts().dark_theme ? "dark" : "light");
       }},
      {"window.scale_factor",
       [](const Context& c) -> Reply { return json(c.window.facts().scale_factor); }},
      {"window.inner_position",
       [](const Context& c) -> Reply { return point(c.window.facts().inner_position); }},
      {"window.outer_position",
       [](const Context& c) -> Reply { return point(c.window.facts().outer_position); }},
      {"window.inner_size",
       [](const Context& c) -> Reply { return size(c.window.facts().inner_size); }},
      {"window.outer_size",
       [](const Context& c) -> Reply { return size(c.window.facts().outer_size); }},
      {"window.is_visible",
       [](const Context& c) -> Reply { return json(c.window.facts().visible); }},
      {"window.is_focused",
       [](const Context& c) -> Reply { return json(c.window.facts().focused); }},
      {"window.is_minimized",
       [](const Context& c) -> Reply { return json(c.window.facts().minimized); }},
      {"window.is_maximized",
       [](const Context& c) -> Reply { return json(c.window.facts().maximized); }},
      {"window.is_fullscreen",
       [](const Context& c) -> Reply { return json(c.window.facts().fullscreen); }},
      {"window.is_decorated",
       [](const Context& c) -> Reply { return json(c.window.facts().decorated); }},
      {"window.is_resizable",
       [](const Context& c) -> Reply { return json(c.window.facts().resizable); }},
      {"window.is_maximizable",
       [](const Context& c) -> Reply { return json(c.window.facts().maximizable); }},
      {"window.is_minimizable",
       [](const Context& c) -> Reply { return json(c.window.facts().minimizable); }},
      {"window.is_closable",
       [](const Context& c) -> Reply { return json(c.window.facts().closable); }},
      {"window.is_enabled",
       [](const Context& c) -> Reply { return json(c.window.facts().enabled); }},
      {"window.is_always_on_top",
       [](const Context& c) -> Reply { return json(c.window.facts().always_on_top); }},
      {"window.current_monitor",
       [](const Context& c) -> Reply {
         // The monitor chosen is the one under the centre of the outer frame. An outer position of
         // (100, 50) and a size of 800 by 600 give the centre (500, 350).
         const auto facts = c.window.facts();
         const PixelPoint centre{facts.outer_position.x + facts.outer_size.width / 2,
                                 facts.outer_position.y + facts.outer_size.height / 2};
         return monitor_or_null(monitor_at(c.screen.monitors(), centre));
       }},
      {"window.primary_monitor",
       [](const Context& c) -> Reply { return monitor_or_null(c.screen.primary_monitor()); }},
      {"window.available_monitors",
       [](const Context& c) -> Reply {
         // No monitors gives an empty array rather than null.
         json all = json::array();
         for (const auto& m : c.screen.monitors()) all.push_back(monitor(m));
         return all;
       }},
      {"window.monitor_from_point",
       [](const Context& c) -> Reply {
         std::string error;
         const auto x = number_arg(c.name, c.args, "x", error);
         // y is read only once x has succeeded, so the error names the first bad argument.
         const auto y = x ? number_arg(c.name, c.args, "y", error) : std::nullopt;
         if (!y) return Reply::error(error);
         // The int cast truncates toward zero, so 10.9 looks up 10 and -0.5 looks up 0.
         return monitor_or_null(
             monitor_at(c.screen.monitors(), {static_cast<int>(*x), static_cast<int>(*y)}));
       }},
      {"window.cursor_position",
       [](const Context& c) -> Reply { return point(c.screen.cursor_position()); }},
      {"window.list",
       [](const Context& c) -> Reply {
         // Reads the configured labels only, whether or not each window is currently found.
         json labels = json::array();
         for (const auto& window_config : c.config.windows) labels.push_back(window_config.label);
         return labels;
       }},
  };
  return table;
}

}  // namespace

std::optional<Result<json>> WindowGrant::call(std::string_view name, const json& args,
                                              Window& caller) {
  // A name outside both prefixes returns nothing, so the router goes on to its other handlers.
  if (!name.starts_with("window.") && !name.starts_with("webview.")) return std::nullopt;
  const auto& table = operations();
  // A prefixed name missing from the table is refused. Every "webview." name ends this way, since
  // no entry has that prefix.
  const auto it = table.find(name);
  // Always on top or below, click-through, frame, shadow, size limits, minimise, maximise, close,
  // destroy, new windows or web views: the host's own business, never the page's.
  if (it == table.end()) return Reply::error("not allowed: " + std::string(name));

  Window* target = &caller;
  // A "label" argument redirects the call to that window; without it the caller's own window is
  // the target.
  if (const auto label = args.find("label"); label != args.end()) {
    if (!label->is_string()) {
      return Reply::error(std::string(name) + ": argument \"label\" must be a string");
    }
    target = shell_.find_window(label->get<std::string>());
    // An unknown label is an error, not a fallback to the caller.
    if (target == nullptr) return Reply::error("window not found: " + label->get<std::string>());
  }
  // The Context is a temporary, so the table entries must not keep its references beyond the call.
  return it->second(Context{name, args, *target, config_, screen_});
}

}  // namespace quillet
