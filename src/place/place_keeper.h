#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "place/board_place.h"
#include "platform/main_thread.h"
#include "platform/window_layer.h"
#include "store/database_bridge.h"

namespace quillet {

// Keeps the board's place in the settings table of `db`, the page's own database. Every call is
// made on the event-loop thread.
class BoardPlaceKeeper {
 public:
  // A move or resize is saved once the board has stood still this long: a drag reports many.
  static constexpr std::chrono::milliseconds kQuiet{500};

  BoardPlaceKeeper(DatabaseBridge& database, MainThreadPoster& main_thread, std::string db)
      : database_(database), main_thread_(main_thread), db_(std::move(db)) {}

  // Starts reading the stored text, so the read overlaps the window system's start.
  void start_reading();
  // The stored text, read at start-up; nothing when there is none or the database does not answer
  // within `limit`.
  std::optional<std::string> read_stored(std::chrono::milliseconds limit);

  // The board moved or was resized.
  void moved(const Window& board);
  // Saves what waits to be saved now, at quit.
  void flush();
  // A move waits for the board to stand still.
  bool waiting() const { return pending_.has_value(); }

 private:
  void save(const BoardPlace& place);

  DatabaseBridge& database_;
  MainThreadPoster& main_thread_;
  const std::string db_;
  std::optional<BoardPlace> pending_;
  std::uint64_t generation_ = 0;
  std::optional<std::future<std::optional<std::string>>> stored_;
  // A timer that fires after the keeper is gone finds this expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
