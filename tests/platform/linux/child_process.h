#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillet::testing {

// A program a test starts and ends (SIGTERM, then waited for), whose first line of standard
// output says it is ready to be used.
class ChildProcess {
 public:
  // `env` is set in the child only, on top of the test's own environment.
  explicit ChildProcess(std::vector<std::string> argv,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (auto& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') first_line_ += c;
    close(out[0]);
  }
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  const std::string& first_line() const { return first_line_; }

  // Sends `signal` to the program (SIGSTOP, SIGCONT); false once it has been ended.
  bool signal(int signal) { return pid_ > 0 && kill(pid_, signal) == 0; }

  void stop() {
    // A stopped program would never hear the end.
    if (pid_ > 0) kill(pid_, SIGCONT);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string first_line_;
};

}  // namespace quillet::testing
