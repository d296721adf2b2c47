#include <iostream>
#include <string_view>
#include <vector>

#include "app/run_host.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  // Answered before anything touches a display, so --help works on a console or over ssh.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto answer = quillet::read_command_line(arguments, QUILLET_VERSION);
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
  quillet::run_host();
}
