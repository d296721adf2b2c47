#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillet {

// A command on the tasks' backups, answered without starting the widget.
struct BackupRequest {
  enum class Kind { list, now, restore };
  Kind kind = Kind::list;
  std::string restore_from;  // "latest" or a file, for `restore`
};

// What the program does with the arguments it was started with. The widget itself takes none:
// anything but a request for help, the version or a backup command is refused, so that a typo
// never starts it.
struct CommandLineAnswer {
  enum class Action {
    start,   // no argument: start the widget
    print,   // write `text` to standard output and end with `status`
    fail,    // write `text` to standard error and end with `status`
    backup,  // carry out `backup`
  };
  Action action = Action::start;
  std::string text;
  int status = 0;
  BackupRequest backup;
};

// Status of an unknown option or an argument the program does not take, as usage errors of
// command-line tools end.
inline constexpr int kUsageStatus = 2;

// `arguments` excludes the program's own name; `version` is the build's version text.
CommandLineAnswer read_command_line(std::span<const std::string_view> arguments,
                                    std::string_view version);

}  // namespace quillet
