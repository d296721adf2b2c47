#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/database_bridge.h"

namespace quillet {

// The bridge over request lines: {"id": ..., "op": "load", "args": {...}} in, one reply line
// out per request, {"id": ..., "ok": true, "value": ...} or {"id": ..., "ok": false, "error":
// "..."}. Requests run concurrently; replies are written as they are ready, one at a time.
class BridgeRequests {
 public:
  // Receives each reply as one line, its line feed included; called on the bridge's workers.
  using LineWriter = std::function<void(std::string_view line)>;

  BridgeRequests(DatabaseBridge& bridge, LineWriter write_line)
      : bridge_(bridge), write_line_(std::move(write_line)) {}
  BridgeRequests(const BridgeRequests&) = delete;
  BridgeRequests& operator=(const BridgeRequests&) = delete;
  // Waits for the replies still owed: they call back into this object.
  ~BridgeRequests() { wait_until_idle(); }

  // Starts the request on `line` (without its line end); a malformed one is answered at once,
  // a blank one ignored.
  void handle(std::string_view line);

  // Returns once every request handled so far has been answered.
  void wait_until_idle();

 private:
  void reply(const nlohmann::json& id, const BridgeReply& reply);
  void finished();

  DatabaseBridge& bridge_;
  LineWriter write_line_;
  std::mutex write_mutex_;
  std::mutex pending_mutex_;
  std::condition_variable idle_;
  std::size_t pending_ = 0;
};

}  // namespace quillet
