#pragma once

#include <string>

#include "commands/command_dispatcher.h"
#include "ipc/event_hub.h"
#include "ipc/window_grant.h"
#include "platform/main_thread.h"
#include "platform/page_channel.h"
#include "store/database_bridge.h"

namespace quillet {

// Routes each call of a page to the events, the database operations, the window operations of
// the page's grant or the host commands, and replies once on the event-loop thread.
class HostRouter {
 public:
  struct Parts {
    EventHub& events;
    DatabaseBridge& database;
    // Database answers come back to the page through here.
    MainThreadPoster& main_thread;
    WindowGrant& grant;
    const CommandDispatcher& commands;
  };

  explicit HostRouter(Parts parts) : parts_(parts) {}

  // `message` is the call as the page sent it: {"cmd": text, "args": object}. Replies exactly
  // once; whatever a handler throws becomes an error reply, since the caller is a C callback.
  void route(Window& from, const std::string& message, PageReply reply) noexcept;

 private:
  // Sets `name` as soon as the call's name is known.
  void route_call(Window& from, const std::string& message, const PageReply& reply,
                  std::string& name);
  bool route_event(std::string_view cmd, const nlohmann::json& args, const PageReply& reply);
  bool route_database(std::string_view cmd, const nlohmann::json& args, const PageReply& reply);

  Parts parts_;
};

}  // namespace quillet
