#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::sync {

// One content line of an iCalendar text: the physical lines it was folded into, kept as they
// came so that an edit leaves every line it does not change as the server wrote it.
struct ContentLine {
  std::string raw;       // the physical lines, without their line ends
  std::string unfolded;  // the logical line
  std::string name;      // upper case, before the first ';' or ':'
};

std::vector<ContentLine> split_content_lines(std::string_view text);

// The value: what follows the first ':' outside a quoted parameter value.
std::string_view value_of(std::string_view unfolded);

// Whether every END closes the component last begun and nothing is left open: a reason if not.
// Checked before the library parses, which reports a stray END on standard error.
std::optional<std::string> structure_fault(const std::vector<ContentLine>& lines);

// The master VTODO of a calendar, by line index: its BEGIN and END lines and the lines of its
// own properties (not those of its alarms or other components within).
struct TodoLines {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<std::size_t> own;
};

// Nothing unless the calendar holds exactly one VTODO without RECURRENCE-ID and the names of its
// own properties are plain.
std::optional<TodoLines> find_master_todo(const std::vector<ContentLine>& lines);

}  // namespace quillet::sync
