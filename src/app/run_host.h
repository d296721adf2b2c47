#pragma once

namespace quillet {

// Builds the whole program and runs it until it quits; ends the process.
[[noreturn]] void run_host();

}  // namespace quillet
