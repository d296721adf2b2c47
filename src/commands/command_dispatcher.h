#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillet {

// Replies exactly once: JSON on success, an error text on failure.
struct CommandReply {
  std::function<void(const nlohmann::json&)> resolve;
  std::function<void(const std::string&)> reject;
};

using CommandHandler = std::function<void(const nlohmann::json& args, const CommandReply& reply)>;

// Routes the page's host commands by exact, case-sensitive name.
class CommandDispatcher {
 public:
  void add(std::string name, CommandHandler handler);

  // False when no command has this name: the caller then fails the call as unknown.
  bool dispatch(std::string_view name, const nlohmann::json& args, const CommandReply& reply) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> commands_;
};

}  // namespace quillet
