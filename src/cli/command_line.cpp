/*
 * Turns the program's arguments into one answer: start the widget, print help or the version, fail
 * with a usage message, or run a backup command. Every argument must be an option, and help and
 * version match only exactly. The backup options exclude one another, and only --restore takes a
 * value. The help text is a template whose placeholders are filled from the product's names at run
 * time, and any argument quoted in an error is escaped first.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "backup/backup_folder.h"
#include "product/product.h"

namespace quillet {
namespace {

// The keys, the data folder and its file are filled in as the program names them.
constexpr std::string_view kHelp =
    "Usage: quillet [--help | --version]\n"
    "       quillet --backups | --backup-now | --restore latest|FILE\n"
    "\n"
    "A to-do widget for the desktop: a board of today's tasks, a quick-entry window\n"
    "({quick entry key}) and a tray icon. Started without arguments it shows the board;\n"
    "{board key} shows or hides it, and the tray menu's last entry ends the program.\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Backups (the running program makes one a day and one at quit, when the tasks\n"
    "changed, and keeps fewer as they age):\n"
    "      --backups       list the backups, newest first: date, size and tasks\n"
    "      --backup-now    make a backup now, unless nothing changed since the last\n"
    "      --restore latest|FILE\n"
    "                      check the newest backup (or FILE) and put it in place of\n"
    "                      {file}; the program must not be running. The replaced\n"
    "                      database is kept as {file}.before-restore-YYYYMMDD-HHMMSS\n"
    "\n"
    "The tasks are kept in $XDG_DATA_HOME/{data}/{file}\n"
    "(by default ~/.local/share/{data}/{file}), the backups in the\n"
    "backups folder beside it.\n";

// Replaces every occurrence of each placeholder. The search resumes after the inserted value, so a
// value that contains its own placeholder cannot loop forever.
std::string help_text() {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"{quick entry key}", kQuickEntryHotkey},
      {"{board key}", kBoardHotkey},
      {"{data}", kIdentifier},
      {"{file}", kDatabaseFileName},
  };
  std::string text(kHelp);
  for (const auto& [name, value] : names) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
      at += value.size();
    }
  }
  return text;
}

// Arguments come from anywhere: show them printable, so an error never writes control bytes to
// the user's terminal.
std::string shown(std::string_view argument) {
  std::string out = "'";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes, DEL and the backslash itself become \xNN, so a tab in "a<tab>b" shows as
    // 'a\x09b' and a real backslash cannot pass for an escape.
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

// Usage errors go to standard error with status 2.
CommandLineAnswer usage_error(const std::string& what) {
  return {CommandLineAnswer::Action::fail,
          "quillet: " + what + "\nTry 'quillet --help' for more information.\n",
          kUsageStatus,
          {}};
}

std::optional<BackupRequest::Kind> backup_option(std::string_view name) {
  if (name == "--backups") return BackupRequest::Kind::list;
  if (name == "--backup-now") return BackupRequest::Kind::now;
  if (name == "--restore") return BackupRequest::Kind::restore;
  return std::nullopt;
}

}  // namespace

CommandLineAnswer read_command_line(std::span<const std::string_view> arguments,
                                    std::string_view version) {
  // Every argument is checked before any is acted on: "--version --bogus" is an error.
  CommandLineAnswer answer;
  // The backup request is held apart from `answer` until every argument has passed, so an error
  // later in the list still fails the whole call.
  std::optional<BackupRequest> backup;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" and anything after "--" count as non-options, and the program takes no operands,
    // so both are refused; "--" on its own passes.
    const bool option = !options_ended && argument.size() > 1 && argument.front() == '-';
    if (!option) {
      return usage_error("unexpected argument " + shown(argument) +
                         ": the program takes no file or other argument");
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // The name is cut at the first '=', so "--restore=x" matches --restore, while "--help=x" is
    // refused as taking no value.
    const auto equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    CommandLineAnswer wanted;
    if (argument == "--help" || argument == "-h") {
      wanted = {CommandLineAnswer::Action::print, help_text(), 0, {}};
    } else if (argument == "--version") {
      wanted = {CommandLineAnswer::Action::print, "quillet " + std::string(version) + "\n", 0, {}};
    } else if (const auto kind = backup_option(name)) {
      // A second backup option fails even when it repeats the first.
      if (backup) {
        return usage_error("only one of --backups, --backup-now and --restore at a time");
      }
      backup = BackupRequest{*kind, {}};
      if (*kind != BackupRequest::Kind::restore) {
        if (equals != std::string_view::npos) {
          return usage_error("option " + shown(name) + " takes no value");
        }
        continue;
      }
      // The value is the next argument, or follows "=": "--restore=-odd-name.db" reaches a file
      // whose name starts with a dash.
      if (equals != std::string_view::npos) {
        backup->restore_from = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-")) {
        backup->restore_from = arguments[++i];
      }
      // This also catches "--restore=" with nothing after the sign.
      if (backup->restore_from.empty()) {
        return usage_error("option '--restore' needs a value: 'latest' or a backup file");
      }
      continue;
    } else if (equals != std::string_view::npos && (name == "--help" || name == "--version")) {
      return usage_error("option " + shown(name) + " takes no value");
    } else {
      return usage_error("unknown option " + shown(argument));
    }
    // The first request wins, as with other tools: "--help --version" shows the help.
    if (answer.action == CommandLineAnswer::Action::start) answer = std::move(wanted);
  }
  // A request for help or the version is answered and nothing is changed.
  if (answer.action == CommandLineAnswer::Action::start && backup) {
    answer.action = CommandLineAnswer::Action::backup;
    answer.backup = std::move(*backup);
  }
  return answer;
}

}  // namespace quillet
