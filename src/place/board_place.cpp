/*
 * Turns the board's saved place to and from its JSON text and fits a stored place onto the
 * monitors present now. place_board parses the text and picks the monitor the stored rectangle
 * overlaps most. It shrinks the size to that monitor's work area, never below the minimum size,
 * and clamps the position inside it. Only then does it write the window config; any failing step
 * leaves the config untouched.
 */
#include "place/board_place.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace quillet {
namespace {

// Larger than any desktop; a stored size beyond it was written by something else.
constexpr double kLargestSide = 100000;

struct LogicalRect {
  double x, y, width, height;
};

LogicalRect logical(const PixelRect& r, double scale) {
  // A zero, negative or NaN scale fails this test and is treated as 1, so the divisions never
  // produce infinities.
  if (!(scale > 0)) scale = 1;
  return {r.x / scale, r.y / scale, r.width / scale, r.height / scale};
}

double overlap(double a, double a_len, double b, double b_len) {
  // Length of the intersection of two intervals, zero when they are apart: [0, 100) and [80, 200)
  // share min(100, 200) - max(0, 80) = 20.
  return std::max(0.0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

// Keeps [start, start + length) inside [low, low + room).
double clamp_start(double start, double length, double low, double room) {
  // When the length exceeds the room, the upper bound would fall below low, and max keeps it at
  // low, so the start sits at the area's start. Example: start 900, length 300, low 0, room 1000
  // gives clamp(900, 0, 700) = 700.
  return std::clamp(start, low, std::max(low, low + room - length));
}

}  // namespace

std::string board_place_text(const BoardPlace& place) {
  return nlohmann::json{
      {"x", place.x}, {"y", place.y}, {"width", place.width}, {"height", place.height}}
      .dump();
}

std::optional<BoardPlace> parse_board_place(std::string_view text, LogicalSize min_size) {
  // Parsing without exceptions: bad text yields a discarded value, which is not an object and so
  // gives nothing.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  double values[4];
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto found = json.find(names[i]);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    values[i] = found->get<double>();
    // Every value is bounded by magnitude only, so x and y may be negative.
    if (!std::isfinite(values[i]) || std::abs(values[i]) > kLargestSide) return std::nullopt;
  }
  const BoardPlace place{values[0], values[1], values[2], values[3]};
  if (place.width < min_size.width || place.height < min_size.height) return std::nullopt;
  return place;
}

std::optional<BoardPlace> fit_board_place(const BoardPlace& stored,
                                          const std::vector<MonitorInfo>& monitors,
                                          LogicalSize min_size) {
  // The monitor that shows most of the board; one it does not touch at all does not count.
  const MonitorInfo* best = nullptr;
  double best_area = 0;
  for (const auto& monitor : monitors) {
    const auto b = logical(monitor.bounds, monitor.scale_factor);
    const double area = overlap(stored.x, stored.width, b.x, b.width) *
                        overlap(stored.y, stored.height, b.y, b.height);
    // A strict comparison: a monitor with zero overlap never wins, and on equal areas the first
    // monitor listed keeps it.
    if (area > best_area) {
      best_area = area;
      best = &monitor;
    }
  }
  if (best == nullptr) return std::nullopt;
  const auto area = logical(best->work_area, best->scale_factor);
  BoardPlace fitted = stored;
  // A stored width of 2500 on a work area 1920 wide becomes 1920; the minimum still wins when the
  // work area is narrower than it.
  fitted.width = std::max(min_size.width, std::min(stored.width, area.width));
  fitted.height = std::max(min_size.height, std::min(stored.height, area.height));
  fitted.x = clamp_start(stored.x, fitted.width, area.x, area.width);
  fitted.y = clamp_start(stored.y, fitted.height, area.y, area.height);
  return fitted;
}

void place_board(WindowConfig& board, std::string_view stored,
                 const std::vector<MonitorInfo>& monitors) {
  // With no configured minimum, any size of at least 1 by 1 is accepted.
  const LogicalSize min_size = board.min_size.value_or(LogicalSize{1, 1});
  const auto parsed = parse_board_place(stored, min_size);
  if (!parsed) return;
  const auto fitted = fit_board_place(*parsed, monitors, min_size);
  if (!fitted) return;
  // Centring is turned off only once a fitted place exists, so the position set next is the one
  // used.
  board.centered = false;
  board.position = LogicalPoint{fitted->x, fitted->y};
  board.size = {fitted->width, fitted->height};
}

BoardPlace board_place_of(const WindowFacts& facts) {
  // The position is the outer frame's and the size the inner content's, both divided by the scale:
  // at scale 2, an inner width of 1600 is kept as 800.
  const double scale = facts.scale_factor > 0 ? facts.scale_factor : 1;
  return {facts.outer_position.x / scale, facts.outer_position.y / scale,
          facts.inner_size.width / scale, facts.inner_size.height / scale};
}

}  // namespace quillet
