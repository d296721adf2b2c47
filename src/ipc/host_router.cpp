#include "ipc/host_router.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/json_input.h"

namespace quillet {
namespace {

using nlohmann::json;

std::string to_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// For the benchmark and the end-to-end tests: when each page's script started, as the page
// stamped it on the wall clock (milliseconds since 1970). The call itself may reach the host a
// little later when the event loop is busy creating windows.
void trace_page_ready(const std::string& label, const json& args) {
  static const bool enabled = std::getenv("QUILLET_STARTUP_TRACE") != nullptr;
  if (!enabled) return;
  const auto stamp = args.find("startedAt");
  const double started = stamp != args.end() && stamp->is_number()
                             ? stamp->get<double>()
                             : std::chrono::duration<double, std::milli>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
  std::fprintf(stderr, "quillet-trace: page-ready %s %.3f\n", label.c_str(), started);
}

// The last resort for a call whose handler threw. Should even the reply fail, it is dropped:
// nothing may leave the router.
void fail_quietly(const PageReply& reply, const std::string& name, const char* what) noexcept {
  try {
    reply.reject(name.empty() ? std::string(what) : name + ": " + what);
  } catch (...) {
  }
}

}  // namespace

bool HostRouter::route_event(std::string_view cmd, const json& args, const PageReply& reply) {
  const bool to_one = cmd == "event.emit_to";
  if (cmd != "event.emit" && !to_one) return false;
  const auto event = args.find("event");
  if (event == args.end() || !event->is_string()) {
    reply.reject(std::string(cmd) + ": argument \"event\" must be a string");
    return true;
  }
  const auto payload = args.find("payload");
  const std::string payload_text = payload == args.end() ? "null" : to_text(*payload);
  if (to_one) {
    const auto label = args.find("label");
    if (label == args.end() || !label->is_string()) {
      reply.reject(std::string(cmd) + ": argument \"label\" must be a string");
      return true;
    }
    parts_.events.emit_to(label->get<std::string>(), event->get<std::string>(), payload_text);
  } else {
    parts_.events.emit_all(event->get<std::string>(), payload_text);
  }
  reply.resolve("null");
  return true;
}

bool HostRouter::route_database(std::string_view cmd, const json& args, const PageReply& reply) {
  if (!cmd.starts_with("db.")) return false;
  MainThreadPoster& main_thread = parts_.main_thread;
  // Database work finishes on a worker thread; the page is answered on the event-loop thread.
  // The reply moves on with the answer, so that the worker keeps no copy: the last one must be
  // let go on the event-loop thread, which owns what it holds.
  const bool known = parts_.database.call(
      cmd.substr(3), args, [&main_thread, pending = PageReply(reply)](BridgeReply r) mutable {
        main_thread.post([reply = std::move(pending), r = std::move(r)] {
          if (r.ok) {
            reply.resolve(r.json);
          } else {
            reply.reject(r.error);
          }
        });
      });
  if (!known) reply.reject("unknown command: " + std::string(cmd));
  return true;
}

void HostRouter::route(Window& from, const std::string& message, PageReply reply) noexcept {
  // A handler may answer and then throw; the page hears only the first answer.
  auto answered = std::make_shared<bool>(false);
  const PageReply once{[answered, resolve = std::move(reply.resolve)](const std::string& json) {
                         if (std::exchange(*answered, true)) return;
                         resolve(json);
                       },
                       [answered, reject = std::move(reply.reject)](const std::string& error) {
                         if (std::exchange(*answered, true)) return;
                         reject(error);
                       }};
  std::string name;
  try {
    route_call(from, message, once, name);
  } catch (const std::exception& e) {
    fail_quietly(once, name, e.what());
  } catch (...) {
    fail_quietly(once, name, "the host failed");
  }
}

void HostRouter::route_call(Window& from, const std::string& message, const PageReply& reply,
                            std::string& name) {
  std::string parse_error;
  const auto parsed = parse_json_input(message, parse_error);
  if (!parsed) {
    reply.reject("malformed call: " + parse_error);
    return;
  }
  const json& call = *parsed;
  const auto cmd = call.is_object() ? call.find("cmd") : call.end();
  if (!call.is_object() || cmd == call.end() || !cmd->is_string()) {
    reply.reject("malformed call: expected an object with a \"cmd\" text");
    return;
  }
  name = cmd->get<std::string>();
  json args = json::object();
  if (const auto given = call.find("args"); given != call.end() && !given->is_null()) {
    if (!given->is_object()) {
      reply.reject(name + ": \"args\" must be an object");
      return;
    }
    args = *given;
  }

  if (name == "page.ready") {
    parts_.events.mark_ready(from.label());
    trace_page_ready(from.label(), args);
    reply.resolve("null");
    return;
  }
  if (route_event(name, args, reply) || route_database(name, args, reply)) return;

  if (auto result = parts_.grant.call(name, args, from)) {
    if (result->is_ok()) {
      reply.resolve(to_text(result->value()));
    } else {
      reply.reject(result->message());
    }
    return;
  }

  const CommandReply command_reply{[reply](const json& value) { reply.resolve(to_text(value)); },
                                   [reply](const std::string& error) { reply.reject(error); }};
  if (!parts_.commands.dispatch(name, args, command_reply)) {
    reply.reject("unknown command: " + name);
  }
}

}  // namespace quillet
