/*
 * Registers the page's three host commands on a dispatcher. Each command first checks the type of
 * its one argument and, on a mismatch, replies with an error naming the command and key. It then
 * acts on the board window or the autostart service and replies once.
 */
#include "commands/host_commands.h"

#include <optional>
#include <thread>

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
  // Only bool and string are told apart: any other T is checked as a string.
  const bool fits = std::is_same_v<T, bool> ? it->is_boolean() : it->is_string();
  if (!fits) {
    reply.reject(std::string(command) + ": argument \"" + key + "\" must be " +
                 (std::is_same_v<T, bool> ? "a boolean" : "a string"));
    return std::nullopt;
  }
  return it->get<T>();
}

void set_pin_mode(const HostCommandParts& parts, const json& args, const CommandReply& reply) {
  const auto mode = argument<std::string>("set_pin_mode", args, "mode", reply);
  if (!mode) return;
  Window* board = parts.shell.find_window(kBoardLabel);
  if (board == nullptr) return reply.reject(kNoBoard);
  // Modes are compared through pin_effect, so a name with the same effect counts as no change,
  // though the new name is still stored.
  if (pin_effect(*mode) == pin_effect(parts.pin_state.get())) {
    // The page sends its stored mode again at every refresh. That is no change, and must neither
    // end the click-through the user turned on nor push a board the user works in to the bottom.
    parts.pin_state.set(*mode);
    return reply.resolve(nullptr);
  }
  // The board is topmost only for "top"; any other mode clears it. Interaction is restored only
  // after this request succeeds, and "desktop" also calls push_to_bottom.
  if (auto topmost = parts.requests.set_topmost(*board, *mode == "top"); !topmost.is_ok()) {
    return reply.reject(topmost.message());
  }
  parts.actions.restore_interaction();
  if (*mode == "desktop") parts.requests.push_to_bottom(*board);
  parts.pin_state.set(*mode);
  reply.resolve(nullptr);
}

HoverWatcherDeps hover_watcher_deps(const HostCommandParts& parts) {
  HoverWatcherDeps deps;
  deps.flags = &parts.click_through;
  // The watcher changes passthrough through a request posted for the board by its label, and
  // sleeps between checks with sleep_for.
  deps.request_passthrough = [&requests = parts.requests](bool on) {
    requests.post_mouse_passthrough(kBoardLabel, on);
  };
  deps.pause = [](std::chrono::milliseconds period) { std::this_thread::sleep_for(period); };
  return deps;
}

void set_click_through(const HostCommandParts& parts, const json& args, const CommandReply& reply) {
  const auto enable = argument<bool>("set_click_through", args, "enable", reply);
  if (!enable) return;
  Window* board = parts.shell.find_window(kBoardLabel);
  if (board == nullptr) return reply.reject(kNoBoard);
  // The window request comes first and the flag is stored only after it succeeds, so a failure
  // leaves nothing changed.
  if (auto pass = parts.requests.set_mouse_passthrough(*board, *enable); !pass.is_ok()) {
    return reply.reject(pass.message());
  }
  parts.click_through.click_through_enabled.store(*enable);
  if (*enable) {
    // Only enabling starts the hover watcher, giving it a pointer probe for the board and the
    // shared click-through flags.
    const auto started = parts.hover_watcher.start(parts.pointer_probes.for_window(*board),
                                                   hover_watcher_deps(parts));
    if (!started.is_ok()) {
      // Without a watcher the board could never be clicked again: stay as before.
      parts.click_through.click_through_enabled.store(false);
      (void)parts.requests.set_mouse_passthrough(*board, false);
      return reply.reject(started.message());
    }
  }
  reply.resolve(nullptr);
}

void set_autostart(const HostCommandParts& parts, const json& args, const CommandReply& reply) {
  const auto enable = argument<bool>("set_autostart", args, "enable", reply);
  if (!enable) return;
  const auto done =
      *enable ? parts.autostart.enable_autostart() : parts.autostart.disable_autostart();
  // The failure text from either direction goes back to the page unchanged.
  if (!done.is_ok()) return reply.reject(done.message());
  reply.resolve(nullptr);
}

}  // namespace

void install_host_commands(CommandDispatcher& dispatcher, const HostCommandParts& parts) {
  // Each lambda captures `parts` by value, but the references inside still point at the caller's
  // objects.
  dispatcher.add("set_pin_mode", [parts](const json& args, const CommandReply& reply) {
    set_pin_mode(parts, args, reply);
  });
  dispatcher.add("set_click_through", [parts](const json& args, const CommandReply& reply) {
    set_click_through(parts, args, reply);
  });
  dispatcher.add("set_autostart", [parts](const json& args, const CommandReply& reply) {
    set_autostart(parts, args, reply);
  });
}

}  // namespace quillet
