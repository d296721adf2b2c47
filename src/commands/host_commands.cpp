#include "commands/host_commands.h"

#include <optional>
#include <thread>

#include "commands/host_actions.h"
#include "pin/hover_watcher.h"

namespace quillet {
namespace {

using nlohmann::json;

constexpr const char* kNoBoard = "main window not found";

// Reads argument `key` of `command`; on a missing or mistyped value replies with an error that
// names both and gives nothing.
template <typename T>
std::optional<T> argument(const char* command, const json& args, const char* key,
                          const CommandReply& reply) {
  const auto it = args.find(key);
  if (it == args.end()) {
    reply.reject(std::string(command) + ": missing argument \"" + key + "\"");
    return std::nullopt;
  }
  const bool fits = std::is_same_v<T, bool> ? it->is_boolean() : it->is_string();
  if (!fits) {
    reply.reject(std::string(command) + ": argument \"" + key + "\" must be " +
                 (std::is_same_v<T, bool> ? "a boolean" : "a string"));
    return std::nullopt;
  }
  return it->get<T>();
}

void set_pin_mode(Application& app, const json& args, const CommandReply& reply) {
  const auto mode = argument<std::string>("set_pin_mode", args, "mode", reply);
  if (!mode) return;
  Window* board = app.shell.find_window(kBoardLabel);
  if (board == nullptr) return reply.reject(kNoBoard);
  if (auto topmost = app.requests.set_topmost(*board, *mode == "top"); !topmost.is_ok()) {
    return reply.reject(topmost.message());
  }
  restore_interaction(app);
  if (*mode == "desktop") app.requests.push_to_bottom(*board);
  app.pin_state.set(*mode);
  reply.resolve(nullptr);
}

HoverWatcherDeps hover_watcher_deps(Application& app, Window& board) {
  HoverWatcherDeps deps;
  deps.flags = &app.click_through;
  deps.open_probe = app.pointer_probes.for_window(board);
  deps.request_passthrough = [&app](bool on) {
    app.requests.post_mouse_passthrough(kBoardLabel, on);
  };
  deps.pause = [](std::chrono::milliseconds period) { std::this_thread::sleep_for(period); };
  return deps;
}

void set_click_through(Application& app, const json& args, const CommandReply& reply) {
  const auto enable = argument<bool>("set_click_through", args, "enable", reply);
  if (!enable) return;
  Window* board = app.shell.find_window(kBoardLabel);
  if (board == nullptr) return reply.reject(kNoBoard);
  if (auto pass = app.requests.set_mouse_passthrough(*board, *enable); !pass.is_ok()) {
    return reply.reject(pass.message());
  }
  app.click_through.click_through_enabled.store(*enable);
  if (*enable) {
    if (auto started = app.hover_watcher.start(hover_watcher_deps(app, *board)); !started.is_ok()) {
      // Without a watcher the board could never be clicked again: stay as before.
      app.click_through.click_through_enabled.store(false);
      (void)app.requests.set_mouse_passthrough(*board, false);
      return reply.reject(started.message());
    }
  }
  reply.resolve(nullptr);
}

void set_autostart(Application& app, const json& args, const CommandReply& reply) {
  const auto enable = argument<bool>("set_autostart", args, "enable", reply);
  if (!enable) return;
  const auto done = *enable ? app.autostart.enable_autostart() : app.autostart.disable_autostart();
  if (!done.is_ok()) return reply.reject(done.message());
  reply.resolve(nullptr);
}

}  // namespace

void install_host_commands(Application& app) {
  app.dispatcher.add("set_pin_mode", [&app](const json& args, const CommandReply& reply) {
    set_pin_mode(app, args, reply);
  });
  app.dispatcher.add("set_click_through", [&app](const json& args, const CommandReply& reply) {
    set_click_through(app, args, reply);
  });
  app.dispatcher.add("set_autostart", [&app](const json& args, const CommandReply& reply) {
    set_autostart(app, args, reply);
  });
}

}  // namespace quillet
