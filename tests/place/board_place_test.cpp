/*
 * Checks how a board's saved place is read, written, fitted to the monitors and applied.
 * parse_board_place turns stored text into a BoardPlace only when it is a JSON object with four
 * numeric fields and a size no smaller than the minimum, and board_place_text writes a form it
 * reads back. fit_board_place moves and shrinks that place into the work area of the monitor it
 * overlaps most, or gives nullopt so the board stays centred. place_board chains both onto a
 * WindowConfig.
 */
#include "place/board_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillet {
namespace {

// Smallest size the parser and the fitter accept, so a width of 299 is rejected while 300 by 380
// passes.
constexpr LogicalSize kMin{300, 380};

// One 1920 x 1080 monitor with a 30-pixel panel at the top, and one to its right at scale 2.
const std::vector<MonitorInfo> kTwoMonitors{
    {"left", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1},
    {"right", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, 1},
};

// A board at its first size of 340 by 540, which the bad-text test expects to come through
// place_board unchanged.
WindowConfig board_config() {
  WindowConfig board;
  board.label = "main";
  board.size = {340, 540};
  board.min_size = kMin;
  return board;
}

struct ParseCase {
  const char* text;
  std::optional<BoardPlace> expected;
};

// Text is rejected when it is not an object, has a field missing, null or a string, has a size
// that is zero, negative or under kMin, has an out-of-range value like 1e12 or 1e300, or is cut
// short.
TEST(BoardPlaceTest, ReadsOnlyTextThatIsAPlaceTheBoardCouldHaveHad) {
  const ParseCase cases[] = {
      {R"({"x":10,"y":20,"width":340,"height":540})", BoardPlace{10, 20, 340, 540}},
      {R"({"x":-1500.5,"y":20,"width":300,"height":380})", BoardPlace{-1500.5, 20, 300, 380}},
      {"", std::nullopt},
      {"not a place", std::nullopt},
      {"[10,20,340,540]", std::nullopt},
      {R"({"x":"10","y":20,"width":340,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":340})", std::nullopt},
      {R"({"x":10,"y":null,"width":340,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":0,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":-340,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":299,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":340,"height":1e12})", std::nullopt},
      {R"({"x":1e300,"y":20,"width":340,"height":540})", std::nullopt},
      {R"({"x":10,"y":20,"width":340,"height":540)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_board_place(c.text, kMin), c.expected) << c.text;
  }
}

TEST(BoardPlaceTest, TheStoredTextReadsBackAsTheSamePlace) {
  const BoardPlace place{1933.5, -12, 420, 611};
  EXPECT_EQ(parse_board_place(board_place_text(place), kMin), place);
}

struct FitCase {
  const char* what;
  BoardPlace stored;
  std::optional<BoardPlace> expected;
};

// The place goes to the monitor it overlaps most and is pushed into that monitor's work area. A y
// of 900 plus 540 ends at 1440, past the work area's bottom at 1080, so y becomes 540. An x of
// 1800 to 2140 lies 220 on the right monitor and 120 on the left, so x becomes 1920. No overlap at
// all, as x 4480 at the right edge, gives nullopt.
TEST(BoardPlaceTest, KeepsThePlaceOnItsMonitorAndInsideItsWorkArea) {
  const FitCase cases[] = {
      {"inside the left monitor", {100, 200, 340, 540}, BoardPlace{100, 200, 340, 540}},
      {"on the right monitor", {2500, 300, 400, 600}, BoardPlace{2500, 300, 400, 600}},
      {"under the panel", {100, 0, 340, 540}, BoardPlace{100, 30, 340, 540}},
      {"hanging off the bottom", {100, 900, 340, 540}, BoardPlace{100, 540, 340, 540}},
      {"mostly on the right one", {1800, 100, 340, 540}, BoardPlace{1920, 100, 340, 540}},
      {"taller than the work area", {10, 40, 340, 3000}, BoardPlace{10, 30, 340, 1050}},
      {"left of every monitor", {-2000, 100, 340, 540}, std::nullopt},
      {"below every monitor", {100, 1500, 340, 540}, std::nullopt},
      {"beyond the right monitor", {4480, 100, 340, 540}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_board_place(c.stored, kTwoMonitors, kMin), c.expected) << c.what;
  }
}

TEST(BoardPlaceTest, AMonitorWithAScaleIsMeasuredInLogicalPixels) {
  // 3840 x 2160 device pixels at scale 2: 1920 x 1080 logical ones.
  const std::vector<MonitorInfo> scaled{{"hidpi", {0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 2}};
  // Logical width is 3840 / 2 = 1920, so 1800 + 340 = 2140 overflows and x is pulled back to 1920
  // - 340 = 1580.
  EXPECT_EQ(fit_board_place({1800, 100, 340, 540}, scaled, kMin),
            (BoardPlace{1580, 100, 340, 540}));
  EXPECT_EQ(fit_board_place({2000, 100, 340, 540}, scaled, kMin), std::nullopt);
}

TEST(BoardPlaceTest, NoMonitorsMeansCentred) {
  EXPECT_EQ(fit_board_place({100, 200, 340, 540}, {}, kMin), std::nullopt);
}

TEST(BoardPlaceTest, ABoardPlacedFromGoodTextIsNoLongerCentred) {
  WindowConfig board = board_config();
  place_board(board, R"({"x":100,"y":0,"width":360,"height":600})", kTwoMonitors);
  EXPECT_FALSE(board.centered);
  EXPECT_EQ(board.position, (LogicalPoint{100, 30}));
  EXPECT_EQ(board.size, (LogicalSize{360, 600}));
}

TEST(BoardPlaceTest, ABoardWithBadOrLostTextStaysCentredAtItsFirstSize) {
  const char* texts[] = {
      "garbage",
      R"({"x":100,"y":200,"width":20,"height":20})",
      R"({"x":-5000,"y":200,"width":340,"height":540})",
  };
  for (const char* text : texts) {
    WindowConfig board = board_config();
    place_board(board, text, kTwoMonitors);
    EXPECT_TRUE(board.centered) << text;
    EXPECT_EQ(board.position, std::nullopt) << text;
    EXPECT_EQ(board.size, (LogicalSize{340, 540})) << text;
  }
}

TEST(BoardPlaceTest, TheBoardsPlaceIsReadInLogicalPixels) {
  WindowFacts facts;
  facts.scale_factor = 2;
  facts.outer_position = {200, 100};
  facts.inner_position = {210, 110};
  facts.inner_size = {680, 1080};
  facts.outer_size = {700, 1100};
  // Position comes from the outer frame and size from the inner area, each divided by the scale:
  // 200,100 becomes 100,50 and 680 by 1080 becomes 340 by 540.
  EXPECT_EQ(board_place_of(facts), (BoardPlace{100, 50, 340, 540}));
}

}  // namespace
}  // namespace quillet
