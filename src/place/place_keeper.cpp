/*
 * Reads and writes the board's place through the database bridge. start_reading loads the
 * database, then selects the stored value into a shared promise whose future read_stored waits on
 * for a limited time. moved keeps the latest place and posts a delayed flush that only the newest
 * move carries out; flush writes it with an upsert.
 */
#include "place/place_keeper.h"

#include <future>
#include <memory>

#include <nlohmann/json.hpp>

namespace quillet {
namespace {

constexpr const char* kReadPlace = "SELECT value FROM settings WHERE key = $1";
constexpr const char* kWritePlace =
    "INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = $2";

}  // namespace

void BoardPlaceKeeper::start_reading() {
  if (stored_) return;
  // Shared because the promise must outlive this call until a nested reply sets it; each reply
  // path sets it once.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  stored_ = answer->get_future();
  const nlohmann::json read{{"db", db_}, {"query", kReadPlace}, {"values", {kBoardPlaceKey}}};
  auto& database = database_;
  database_.call("load", {{"db", db_}}, [&database, read, answer](BridgeReply loaded) {
    if (!loaded.ok) return answer->set_value(std::nullopt);
    database.call("select", read, [answer](BridgeReply rows) {
      std::optional<std::string> value;
      if (rows.ok) {
        const auto json = nlohmann::json::parse(rows.json, nullptr, false);
        // Only the first row's string value counts; any other shape of reply reads as nothing
        // stored.
        if (json.is_array() && !json.empty() && json[0].is_object()) {
          const auto found = json[0].find("value");
          if (found != json[0].end() && found->is_string()) value = found->get<std::string>();
        }
      }
      answer->set_value(value);
    });
  });
}

std::optional<std::string> BoardPlaceKeeper::read_stored(std::chrono::milliseconds limit) {
  start_reading();
  // get() leaves the future invalid, so every call after the first answers nothing.
  if (!stored_->valid() || stored_->wait_for(limit) != std::future_status::ready) {
    return std::nullopt;
  }
  return stored_->get();
}

void BoardPlaceKeeper::moved(const Window& board) {
  const WindowFacts facts = board.facts();
  // A maximised board keeps its own place to come back to; the window system knows it.
  if (!facts.visible || facts.maximized || facts.fullscreen) return;
  pending_ = board_place_of(facts);
  // Each move bumps the generation, and a timer whose generation is no longer current belongs to
  // an older move. So only the last move of a burst flushes, kQuiet after it.
  const auto generation = ++generation_;
  main_thread_.post_after(kQuiet, [this, alive = std::weak_ptr<int>(alive_), generation] {
    if (!alive.expired() && generation == generation_) flush();
  });
}

void BoardPlaceKeeper::flush() {
  if (!pending_) return;
  save(*pending_);
  // Cleared after saving, so a flush at quit does not write the same place again.
  pending_.reset();
}

void BoardPlaceKeeper::save(const BoardPlace& place) {
  // A place that cannot be saved costs only the next start's centring.
  database_.call(
      "execute",
      {{"db", db_}, {"query", kWritePlace}, {"values", {kBoardPlaceKey, board_place_text(place)}}},
      [](BridgeReply) {});
}

}  // namespace quillet
