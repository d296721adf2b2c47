#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quillet {
namespace {

using Action = CommandLineAnswer::Action;
using ::testing::HasSubstr;
using ::testing::StartsWith;

CommandLineAnswer read(std::vector<std::string_view> arguments) {
  return read_command_line(arguments, "3.4.5");
}

TEST(CommandLine, NoArgumentStartsTheWidget) {
  const auto answer = read({});
  EXPECT_EQ(answer.action, Action::start);
  EXPECT_EQ(answer.text, "");
}

TEST(CommandLine, VersionPrintsTheBuildsVersionOnOneLine) {
  const auto answer = read({"--version"});
  EXPECT_EQ(answer.action, Action::print);
  EXPECT_EQ(answer.text, "quillet 3.4.5\n");
  EXPECT_EQ(answer.status, 0);
}

TEST(CommandLine, HelpPrintsUsageAndEveryOption) {
  for (const std::string_view option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const auto answer = read({option});
    EXPECT_EQ(answer.action, Action::print);
    EXPECT_EQ(answer.status, 0);
    EXPECT_THAT(answer.text, StartsWith("Usage: quillet [--help | --version]\n"));
    EXPECT_THAT(answer.text, HasSubstr("-h, --help"));
    EXPECT_THAT(answer.text, HasSubstr("--version"));
    EXPECT_EQ(answer.text.back(), '\n');
  }
}

struct Refused {
  std::vector<std::string_view> arguments;
  std::string message;  // the first line, after "quillet: "
};

TEST(CommandLine, RefusesWhatItDoesNotKnowWithAUsageError) {
  const Refused cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hv"}, "unknown option '-hv'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"--vers"}, "unknown option '--vers'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--version="}, "option '--version' takes no value"},
      {{"todo.db"}, "unexpected argument 'todo.db': the program takes no file or other argument"},
      {{""}, "unexpected argument '': the program takes no file or other argument"},
      {{"-"}, "unexpected argument '-': the program takes no file or other argument"},
      // A request for help does not excuse a mistake beside it, in either order.
      {{"--version", "--bogus"}, "unknown option '--bogus'"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"--help", "extra"},
       "unexpected argument 'extra': the program takes no file or other argument"},
      // After "--" even an option's spelling is an argument.
      {{"--", "--help"},
       "unexpected argument '--help': the program takes no file or other argument"},
      // Control bytes and backslashes are shown escaped, never written to the terminal.
      {{"--a\x1b[2Jb"}, "unknown option '--a\\x1b[2Jb'"},
      {{"C:\\todo\n"},
       "unexpected argument 'C:\\x5ctodo\\x0a': the program takes no file or other argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto answer = read(c.arguments);
    EXPECT_EQ(answer.action, Action::fail);
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.text,
              "quillet: " + c.message + "\nTry 'quillet --help' for more information.\n");
  }
}

TEST(CommandLine, TheFirstRequestWinsAndAnEmptyEndOfOptionsIsHarmless) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::string_view first_line;
  } cases[] = {
      {{"--help", "--version"}, Action::print, "Usage: quillet [--help | --version]"},
      {{"--version", "-h"}, Action::print, "quillet 3.4.5"},
      {{"--version", "--version"}, Action::print, "quillet 3.4.5"},
      {{"--"}, Action::start, ""},
      {{"--version", "--"}, Action::print, "quillet 3.4.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    const auto answer = read(c.arguments);
    EXPECT_EQ(answer.action, c.action);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.text.substr(0, answer.text.find('\n')), c.first_line);
  }
}

}  // namespace
}  // namespace quillet
