/*
 * Checks that CommandDispatcher runs a handler added under a name only for that exact name, and
 * that it hands the handler the call's arguments and reply.
 */
#include "commands/command_dispatcher.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(CommandDispatcher, MatchesWholeCaseSensitiveNamesOnly) {
  CommandDispatcher dispatcher;
  int calls = 0;
  dispatcher.add("set_pin_mode", [&](const nlohmann::json&, const CommandReply&) { ++calls; });
  // A reply whose resolve and reject do nothing, since only the result of dispatch is checked.
  const CommandReply reply{[](const nlohmann::json&) {}, [](const std::string&) {}};

  EXPECT_TRUE(dispatcher.dispatch("set_pin_mode", nlohmann::json::object(), reply));
  // Upper case, a trailing space, a prefix, another name and the empty name all go unhandled, so
  // the handler runs just once.
  for (const char* other : {"SET_PIN_MODE", "set_pin_mode ", "set_pin", "show_main", ""}) {
    EXPECT_FALSE(dispatcher.dispatch(other, nlohmann::json::object(), reply)) << other;
  }
  EXPECT_EQ(calls, 1);
}

TEST(CommandDispatcher, HandsArgumentsAndReplyToTheCommand) {
  CommandDispatcher dispatcher;
  dispatcher.add("echo", [](const nlohmann::json& args, const CommandReply& reply) {
    reply.resolve(args.at("value"));
  });
  nlohmann::json got;
  const CommandReply reply{[&](const nlohmann::json& v) { got = v; }, [](const std::string&) {}};
  // The handler resolves with the value it read, so got shows that both the arguments and the
  // reply reached it.
  ASSERT_TRUE(dispatcher.dispatch("echo", {{"value", 7}}, reply));
  EXPECT_EQ(got, 7);
}

}  // namespace
}  // namespace quillet
