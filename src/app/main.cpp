/*
 * Reads the command line before anything else and acts on its answer: it prints text, reports a
 * failure, or runs a backup command, none of which starts the graphical host. Only when none of
 * these applies does it hand over to run_host, which never returns. Standard output is flushed and
 * checked after printing, so a closed pipe gives exit status 1 instead of a silent success.
 */
#include <chrono>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/run_host.h"
#include "cli/backup_commands.h"
#include "cli/command_line.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/posix_paths.h"
#include "product/shell_config.h"
#include "product/version.h"
#include "store/database_file.h"

namespace {

// This is a function-try-block, so an exception from resolving the data folder or from the command
// itself becomes status 1.
int run_backup_command(const quillet::BackupRequest& request) try {
  const quillet::ShellConfig& config = quillet::shell_config();
  const quillet::XdgUserDirs user_dirs;
  // The command receives the data folder, a check whether another running copy owns the session
  // bus name, a clock, and both output streams.
  return quillet::run_backup_command(
      request, {quillet::DataFolder(user_dirs, config.identifier).path(),
                [&] { return quillet::session_bus_name_has_owner(config.identifier); },
                [] { return std::chrono::system_clock::now(); }, std::cout, std::cerr});
} catch (const std::exception& error) {
  // The file system's surprises (a folder that vanished meanwhile) end the command, not abort it.
  std::cerr << "quillet: " << error.what() << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything touches a display, so these work on a console or over ssh.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto answer = quillet::read_command_line(arguments, quillet::kVersion);
  using Action = quillet::CommandLineAnswer::Action;
  if (answer.action == Action::print) {
    std::cout << answer.text << std::flush;
    if (!std::cout) {
      std::cerr << "quillet: cannot write to standard output" << std::endl;
      return 1;
    }
    return answer.status;
  }
  if (answer.action == Action::fail) {
    std::cerr << answer.text;
    return answer.status;
  }
  if (answer.action == Action::backup) {
    // The backup command writes through std::cout, so its output is flushed and checked here just
    // as in the print case.
    const int status = run_backup_command(answer.backup);
    std::cout << std::flush;
    if (!std::cout) {
      std::cerr << "quillet: cannot write to standard output" << std::endl;
      return 1;
    }
    return status;
  }
  quillet::run_host();
}
