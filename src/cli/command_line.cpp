#include "cli/command_line.h"

#include <cstdio>

namespace quillet {
namespace {

constexpr std::string_view kHelp =
    "Usage: quillet [--help | --version]\n"
    "\n"
    "A to-do widget for the desktop: a board of today's tasks, a quick-entry window\n"
    "(Ctrl+Shift+Space) and a tray icon. Started without arguments it shows the board;\n"
    "Ctrl+Shift+B shows or hides it, and the tray menu's last entry ends the program.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The tasks are kept in $XDG_DATA_HOME/com.quillhaus.app/todo.db\n"
    "(by default ~/.local/share/com.quillhaus.app/todo.db).\n";

// Arguments come from anywhere: show them printable, so an error never writes control bytes to
// the user's terminal.
std::string shown(std::string_view argument) {
  std::string out = "'";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "'";
}

CommandLineAnswer usage_error(const std::string& what) {
  return {CommandLineAnswer::Action::fail,
          "quillet: " + what + "\nTry 'quillet --help' for more information.\n", kUsageStatus};
}

}  // namespace

CommandLineAnswer read_command_line(std::span<const std::string_view> arguments,
                                    std::string_view version) {
  // Every argument is checked before any is acted on: "--version --bogus" is an error.
  CommandLineAnswer answer;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    const bool option = !options_ended && argument.size() > 1 && argument.front() == '-';
    if (!option) {
      return usage_error("unexpected argument " + shown(argument) +
                         ": the program takes no file or other argument");
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    CommandLineAnswer wanted;
    if (argument == "--help" || argument == "-h") {
      wanted = {CommandLineAnswer::Action::print, std::string(kHelp), 0};
    } else if (argument == "--version") {
      wanted = {CommandLineAnswer::Action::print, "quillet " + std::string(version) + "\n", 0};
    } else if (const auto equals = argument.find('=');
               equals != std::string_view::npos && (argument.substr(0, equals) == "--help" ||
                                                    argument.substr(0, equals) == "--version")) {
      return usage_error("option " + shown(argument.substr(0, equals)) + " takes no value");
    } else {
      return usage_error("unknown option " + shown(argument));
    }
    // The first request wins, as with other tools: "--help --version" shows the help.
    if (answer.action == CommandLineAnswer::Action::start) answer = std::move(wanted);
  }
  return answer;
}

}  // namespace quillet
