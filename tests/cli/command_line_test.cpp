/*
 * Checks read_command_line, which turns the argument list into a single answer: start the program,
 * print a text with status 0, run one backup command, or fail with status 2 and a usage message.
 * Every test goes through the read helper, which fixes the version text so the printed version can
 * be compared exactly. The cases set the precedence: any refused argument fails the whole line,
 * even next to --help. Help or version wins over a backup command, and the first of help and
 * version decides what is printed. After "--" every later word counts as a plain argument.
 */
#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quillet {
namespace {

using Action = CommandLineAnswer::Action;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Passes a fixed version text so that the expected --version output can spell it out exactly.
CommandLineAnswer read(std::vector<std::string_view> arguments) {
  return read_command_line(arguments, "3.4.5");
}

// An empty argument list starts the program with no text to print; the status is not checked here.
TEST(CommandLine, NoArgumentStartsTheWidget) {
  const auto answer = read({});
  EXPECT_EQ(answer.action, Action::start);
  EXPECT_EQ(answer.text, "");
}

// The version answer is one whole line that ends in a newline, so it can be written as it is.
TEST(CommandLine, VersionPrintsTheBuildsVersionOnOneLine) {
  const auto answer = read({"--version"});
  EXPECT_EQ(answer.action, Action::print);
  EXPECT_EQ(answer.text, "quillet 3.4.5\n");
  EXPECT_EQ(answer.status, 0);
}

TEST(CommandLine, HelpPrintsUsageAndEveryOption) {
  // Both spellings must give the same answer; SCOPED_TRACE names the one that failed.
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

// One argument list the reader must refuse, paired with the message it must give.
struct RefusedLine {
  std::vector<std::string_view> arguments;
  std::string message;  // the first line, after "quillet: "
};

// Each refused case must fail with exit status 2 and exactly two lines: the prefixed message, then
// the fixed hint pointing to --help.
template <std::size_t N>
void expect_usage_errors(const RefusedLine (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto answer = read(c.arguments);
    EXPECT_EQ(answer.action, Action::fail);
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.text,
              "quillet: " + c.message + "\nTry 'quillet --help' for more information.\n");
  }
}

// Options are matched whole and case-sensitively, so a prefix like --vers, a bundle like -hv and
// upper case are all unknown. A value after = on a flag is refused even when it is empty. Any bare
// word, including the empty text and a lone -, is an unexpected argument.
TEST(CommandLine, RefusesWhatItDoesNotKnowWithAUsageError) {
  const RefusedLine cases[] = {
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
  expect_usage_errors(cases);
}

// --restore takes its value either as the next word or after =. A value given after = may begin
// with -, and a trailing -- after the value is accepted.
TEST(CommandLine, BackupCommandsAreReadWithTheirValue) {
  using Kind = BackupRequest::Kind;
  const struct {
    std::vector<std::string_view> arguments;
    Kind kind;
    std::string restore_from;
  } cases[] = {
      {{"--backups"}, Kind::list, ""},
      {{"--backup-now"}, Kind::now, ""},
      {{"--restore", "latest"}, Kind::restore, "latest"},
      {{"--restore", "/tmp/todo-20261213-090507.db"},
       Kind::restore,
       "/tmp/todo-20261213-090507.db"},
      {{"--restore=latest"}, Kind::restore, "latest"},
      {{"--restore=-odd.db"}, Kind::restore, "-odd.db"},
      {{"--restore", "latest", "--"}, Kind::restore, "latest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto answer = read(c.arguments);
    EXPECT_EQ(answer.action, Action::backup);
    EXPECT_EQ(answer.backup.kind, c.kind);
    EXPECT_EQ(answer.backup.restore_from, c.restore_from);
  }
}

// --restore with no value, with an empty value after =, or with another option in the value's
// place all give the same message, so an option is never taken as the file. Two backup commands
// are refused, even the same one twice, and --backup is not accepted as a prefix of --backups.
TEST(CommandLine, RefusesABackupCommandWithoutItsValueOrBesideAnother) {
  const RefusedLine cases[] = {
      {{"--restore"}, "option '--restore' needs a value: 'latest' or a backup file"},
      {{"--restore="}, "option '--restore' needs a value: 'latest' or a backup file"},
      {{"--restore", "--backups"}, "option '--restore' needs a value: 'latest' or a backup file"},
      {{"--backups=all"}, "option '--backups' takes no value"},
      {{"--backup-now=yes"}, "option '--backup-now' takes no value"},
      {{"--backups", "--backup-now"},
       "only one of --backups, --backup-now and --restore at a time"},
      {{"--restore", "latest", "--restore", "latest"},
       "only one of --backups, --backup-now and --restore at a time"},
      {{"--backups", "latest"},
       "unexpected argument 'latest': the program takes no file or other argument"},
      {{"--restore", "a.db", "b.db"},
       "unexpected argument 'b.db': the program takes no file or other argument"},
      {{"--backup"}, "unknown option '--backup'"},
  };
  expect_usage_errors(cases);
}

// The help text must name every backup command and the name form of the file saved before a
// restore.
TEST(CommandLine, HelpNamesTheBackupCommandsAndWinsOverThem) {
  const auto help = read({"--help"});
  for (const char* option : {"--backups", "--backup-now", "--restore latest|FILE",
                             "todo.db.before-restore-YYYYMMDD-HHMMSS"}) {
    EXPECT_THAT(help.text, HasSubstr(option));
  }
  // Asking for help or the version changes nothing, whatever else is asked.
  for (const std::vector<std::string_view>& arguments :
       {std::vector<std::string_view>{"--restore", "latest", "--help"},
        std::vector<std::string_view>{"--version", "--backup-now"}}) {
    // Help or version next to a backup command still gives a print answer, so the backup is not
    // run.
    EXPECT_EQ(read(arguments).action, Action::print);
  }
}

// Each case compares only the first line of the text. Help then version prints the help, and
// version then -h prints the version. A lone -- starts with empty text: find returns npos, so
// substr yields the whole empty text.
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
