#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace quillet::bench {

// The processes below `root` (itself left out) whose command name starts with `prefix`.
std::vector<pid_t> descendants_named(pid_t root, const std::string& prefix);

// The fields of /proc/<pid>/smaps_rollup in kB ("Rss", "Pss", "Private_Dirty", ...); empty when
// the process is gone.
std::map<std::string, long> memory_rollup(pid_t pid);

}  // namespace quillet::bench
