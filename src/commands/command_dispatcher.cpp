/*
 * Maps names to handlers, and adding a name again replaces its handler. Dispatch looks up a
 * string_view directly through the transparent std::less<>.
 */
#include "commands/command_dispatcher.h"

namespace quillet {

void CommandDispatcher::add(std::string name, CommandHandler handler) {
  commands_.insert_or_assign(std::move(name), std::move(handler));
}

bool CommandDispatcher::dispatch(std::string_view name, const nlohmann::json& args,
                                 const CommandReply& reply) const {
  const auto it = commands_.find(name);
  if (it == commands_.end()) return false;
  it->second(args, reply);
  return true;
}

}  // namespace quillet
