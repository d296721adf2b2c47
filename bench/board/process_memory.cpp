/*
 * Reads Linux /proc to find a process's descendants and its memory totals. descendants_named first
 * takes a snapshot of every numeric /proc entry's name and parent pid from its stat file, then
 * walks the tree down from the root with a stack. Each child whose name starts with the prefix is
 * kept. A process that ends between the listing and the read is simply left out. memory_rollup
 * turns the "Key: value" lines of smaps_rollup into a map.
 */
#include "process_memory.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillet::bench {
namespace {

struct ProcessEntry {
  pid_t parent = 0;
  std::string name;
};

// /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold spaces and parentheses.
bool read_stat(const std::filesystem::path& file, ProcessEntry& entry) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return false;
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  // rfind takes the last ')', so a name holding one is kept whole. For example, "12 (a) b) S 3"
  // gives the name "a) b" and the rest " S 3", which reads as state S and parent 3.
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  entry.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  return static_cast<bool>(rest >> state >> entry.parent);
}

}  // namespace

std::vector<pid_t> descendants_named(pid_t root, const std::string& prefix) {
  std::map<pid_t, ProcessEntry> table;
  std::error_code ignored;
  for (const auto& dir : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = dir.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry entry;
    if (read_stat(dir.path() / "stat", entry)) table[std::stoi(name)] = entry;
  }
  std::vector<pid_t> found;
  std::vector<pid_t> queue{root};
  while (!queue.empty()) {
    const pid_t parent = queue.back();
    queue.pop_back();
    // Each popped pid scans the whole table, and only children are ever pushed, so the root itself
    // is never found. The stat name is the kernel's command name, cut to 15 bytes, so a longer
    // prefix never matches.
    for (const auto& [pid, entry] : table) {
      if (entry.parent != parent) continue;
      queue.push_back(pid);
      if (entry.name.starts_with(prefix)) found.push_back(pid);
    }
  }
  return found;
}

std::map<std::string, long> memory_rollup(pid_t pid) {
  std::map<std::string, long> fields;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    long kb = 0;
    // A line such as "Rss:   1234 kB" stores fields["Rss"] = 1234; the unit after the number is
    // ignored.
    if (value >> kb) fields[line.substr(0, colon)] = kb;
  }
  return fields;
}

}  // namespace quillet::bench
