/*
 * Drives BoardPlaceKeeper against a real settings database through the bridge fixture, with a fake
 * main thread whose delayed tasks run only when the test calls run_delayed. moved reads the
 * window's facts and schedules a delayed write of its place, flush writes a waiting place at once,
 * and read_stored returns the stored text or nullopt.
 */
#include "place/place_keeper.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/wait_for.h"
#include "store/bridge_fixture.h"

namespace quillet {
namespace {

using testing::FakeWindow;

constexpr std::chrono::seconds kRead{30};

WindowConfig main_board_config() {
  WindowConfig board;
  board.label = "main";
  return board;
}

class PlaceKeeperTest : public testing::BridgeFixture {
 protected:
  PlaceKeeperTest() { board.visible = true; }

  // Sets the outer position and inner size, the facts board_place_of takes a place from.
  void put(int x, int y, int width, int height) {
    board.facts_value.outer_position = {x, y};
    board.facts_value.inner_size = {width, height};
  }
  // The stored text once the database holds `expected`; what it holds otherwise.
  std::string stored_when(const std::string& expected) {
    std::string now;
    testing::wait_for([&] {
      now = select("SELECT value FROM settings WHERE key = 'board_place'");
      return now == expected;
    });
    return now;
  }
  static std::string row(const BoardPlace& place) {
    // The bridge's answer to a select of one row: "ok " followed by a JSON array holding one
    // object whose value is the stored text.
    return "ok " + nlohmann::json::array({{{"value", board_place_text(place)}}}).dump();
  }

  testing::FakeMainThread main_thread;
  std::vector<std::string> journal;
  FakeWindow board{main_board_config(), &journal};
  BoardPlaceKeeper keeper{bridge, main_thread, "sqlite:todo.db"};
};

TEST_F(PlaceKeeperTest, NothingStoredReadsAsNothing) {
  EXPECT_EQ(keeper.read_stored(kRead), std::nullopt);
}

TEST_F(PlaceKeeperTest, ADatabaseThatCannotOpenReadsAsNothing) {
  // This database cannot open, yet read_stored still answers nullopt within kRead.
  BoardPlaceKeeper elsewhere{bridge, main_thread, "sqlite:../outside.db"};
  EXPECT_EQ(elsewhere.read_stored(kRead), std::nullopt);
}

TEST_F(PlaceKeeperTest, ADragIsSavedOnceTheBoardStandsStillAndAtItsLastPlace) {
  ASSERT_EQ(keeper.read_stored(kRead), std::nullopt);
  put(100, 100, 340, 540);
  keeper.moved(board);
  put(150, 120, 340, 540);
  keeper.moved(board);
  put(200, 140, 360, 560);
  keeper.moved(board);
  // Nothing is written while the moves come in.
  EXPECT_TRUE(keeper.waiting());
  // One delayed task ran for each move, yet only the last place, 200,140 at 360 by 560, is stored.
  EXPECT_EQ(main_thread.run_delayed(), 3u);
  EXPECT_FALSE(keeper.waiting());
  EXPECT_EQ(stored_when(row({200, 140, 360, 560})), row({200, 140, 360, 560}));
  // The next start reads it.
  BoardPlaceKeeper next_start{bridge, main_thread, "sqlite:todo.db"};
  EXPECT_EQ(next_start.read_stored(kRead), board_place_text({200, 140, 360, 560}));
}

TEST_F(PlaceKeeperTest, QuitSavesAMoveThatStillWaits) {
  ASSERT_EQ(keeper.read_stored(kRead), std::nullopt);
  put(640, 10, 400, 700);
  keeper.moved(board);
  keeper.flush();
  EXPECT_EQ(stored_when(row({640, 10, 400, 700})), row({640, 10, 400, 700}));
  // The quiet time ending afterwards has nothing left to write.
  main_thread.run_delayed();
  EXPECT_FALSE(keeper.waiting());
}

TEST_F(PlaceKeeperTest, AMaximisedOrHiddenBoardLeavesThePlaceAsItWas) {
  ASSERT_EQ(keeper.read_stored(kRead), std::nullopt);
  put(0, 0, 1920, 1080);
  board.facts_value.maximized = true;
  keeper.moved(board);
  board.facts_value.maximized = false;
  board.visible = false;
  keeper.moved(board);
  EXPECT_FALSE(keeper.waiting());
  // Neither move scheduled anything, so no delayed task exists to run.
  EXPECT_EQ(main_thread.run_delayed(), 0u);
}

}  // namespace
}  // namespace quillet
