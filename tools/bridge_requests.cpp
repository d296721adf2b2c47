/*
 * Each line is parsed, and malformed ones are answered at once. The rest go to the database
 * bridge, whose callback writes the reply and lowers the pending count that wait_until_idle waits
 * on.
 */
#include "bridge_requests.h"

#include <string>

#include "base/json_input.h"

namespace quillet {
namespace {

using nlohmann::json;

std::string text(const json& value) {
  // Invalid UTF-8 is replaced rather than thrown on, so an id or error with bad bytes still gets a
  // reply line.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void BridgeRequests::handle(std::string_view line) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  std::string error;
  const auto request = parse_json_input(line, error);
  if (!request) {
    reply(nullptr, BridgeReply::failure("malformed request: " + error));
    return;
  }
  if (!request->is_object()) {
    reply(nullptr, BridgeReply::failure("malformed request: expected a JSON object"));
    return;
  }
  // A request without an id is answered with a null id.
  const json id = request->value("id", json());
  const auto op = request->find("op");
  if (op == request->end() || !op->is_string()) {
    reply(id, BridgeReply::failure("malformed request: \"op\" must be a string"));
    return;
  }
  const auto args = request->find("args");
  {
    // The count is raised before the call because the callback may run on a worker and call
    // finished() before call() returns, which would underflow the unsigned count.
    std::lock_guard lock(pending_mutex_);
    ++pending_;
  }
  const bool known =
      bridge_.call(op->get<std::string>(), args == request->end() ? json::object() : *args,
                   [this, id](BridgeReply answer) {
                     // finished() runs even if the writer throws, so a failed write cannot leave
                     // wait_until_idle blocked forever.
                     try {
                       reply(id, answer);
                     } catch (...) {
                       finished();
                       throw;
                     }
                     finished();
                   });
  if (!known) {
    // An unknown operation gets no callback, so the count taken above is released here.
    finished();
    reply(id, BridgeReply::failure("unknown operation: " + op->get<std::string>()));
  }
}

void BridgeRequests::wait_until_idle() {
  std::unique_lock lock(pending_mutex_);
  idle_.wait(lock, [&] { return pending_ == 0; });
}

void BridgeRequests::reply(const json& id, const BridgeReply& reply) {
  std::string line = "{\"id\":" + text(id);
  if (reply.ok) {
    // reply.json is spliced in as it is, so it must already be serialized JSON.
    line += ",\"ok\":true,\"value\":" + reply.json + "}\n";
  } else {
    line += ",\"ok\":false,\"error\":" + text(json(reply.error)) + "}\n";
  }
  // One lock around the writer keeps replies from concurrent workers from interleaving within a
  // line.
  std::lock_guard lock(write_mutex_);
  write_line_(line);
}

void BridgeRequests::finished() {
  std::lock_guard lock(pending_mutex_);
  --pending_;
  idle_.notify_all();
}

}  // namespace quillet
