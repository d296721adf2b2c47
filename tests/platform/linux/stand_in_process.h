#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/child_process.h"

namespace quillet::testing {

// A helper program of the test's own on a given session bus, ended with the test. It says
// "ready" on its standard output once it serves.
class StandInProcess {
 public:
  StandInProcess(const std::string& bus_address, std::vector<std::string> argv)
      : process_(std::move(argv), {{"DBUS_SESSION_BUS_ADDRESS", bus_address}}) {
    if (process_.first_line() != "ready") {
      process_.stop();
      throw std::runtime_error("the stand-in did not start: " + process_.first_line());
    }
  }

  void stop() { process_.stop(); }

 private:
  ChildProcess process_;
};

}  // namespace quillet::testing
