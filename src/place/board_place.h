#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/window_config.h"

namespace quillet {

// Where the user left the board, in logical pixels of the desktop.
struct BoardPlace {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const BoardPlace&, const BoardPlace&) = default;
};

inline constexpr const char* kBoardPlaceKey = "board_place";

// The stored text: a JSON object with x, y, width and height.
std::string board_place_text(const BoardPlace& place);
// Nothing for text that is not a place the board could have had: not JSON, a value that is not a
// finite number, a size below `min_size` or beyond any screen.
std::optional<BoardPlace> parse_board_place(std::string_view text, LogicalSize min_size);

// The stored place kept on the monitor it lies on, moved and shrunk into its work area; nothing
// when it lies on no monitor that exists now (the board is then centred as at first start).
std::optional<BoardPlace> fit_board_place(const BoardPlace& stored,
                                          const std::vector<MonitorInfo>& monitors,
                                          LogicalSize min_size);

// Puts the board's window where the stored text says, when that place is good and lies on a
// monitor; leaves it centred otherwise.
void place_board(WindowConfig& board, std::string_view stored,
                 const std::vector<MonitorInfo>& monitors);

// The board's place now, from what the window system reports in physical pixels.
BoardPlace board_place_of(const WindowFacts& facts);

}  // namespace quillet
