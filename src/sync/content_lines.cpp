/*
 * Splits iCalendar text into logical content lines while keeping each one's physical lines. It
 * then walks the BEGIN and END lines with a stack of open component names, both to check their
 * nesting and to find the single master VTODO. Property names are upper-cased once when splitting,
 * and the component names in BEGIN and END values are upper-cased before they are compared, so
 * letter case never decides a match.
 */
#include "sync/content_lines.h"

#include <cctype>

namespace quillet::sync {

namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = char(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string name_of(std::string_view unfolded) {
  return upper(unfolded.substr(0, unfolded.find_first_of(";:")));
}

// Letters, digits and dashes, as the standard has names; the library reads some other names as
// one it knows, which the editor would not.
bool is_plain_name(std::string_view name) {
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

}  // namespace

std::vector<ContentLine> split_content_lines(std::string_view text) {
  std::vector<ContentLine> lines;
  while (!text.empty()) {
    // LF and CRLF line ends are both taken, the CR being cut below; a final line end leaves
    // nothing behind, so no empty last line is added.
    const std::size_t end = text.find('\n');
    std::string_view physical = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    // A line starting with a space or tab continues the one before. raw keeps the fold as "\r\n"
    // plus the line, while unfolded drops only the one leading blank, so "SUMMARY:a" and " b"
    // unfold to "SUMMARY:ab". A continuation with no line before it stands as a line of its own.
    const bool continues = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t');
    if (continues && !lines.empty()) {
      lines.back().raw.append("\r\n").append(physical);
      lines.back().unfolded.append(physical.substr(1));
      continue;
    }
    lines.push_back({std::string(physical), std::string(physical), {}});
  }
  // Names are taken only after every fold is joined, since a fold may fall inside a name.
  for (auto& line : lines) line.name = name_of(line.unfolded);
  return lines;
}

// The quote flag lets a colon inside a quoted parameter pass: X;P="a:b":v gives "v". Text with no
// colon outside quotes gives an empty value.
std::string_view value_of(std::string_view unfolded) {
  bool quoted = false;
  for (std::size_t i = 0; i < unfolded.size(); ++i) {
    if (unfolded[i] == '"') quoted = !quoted;
    if (unfolded[i] == ':' && !quoted) return unfolded.substr(i + 1);
  }
  return {};
}

std::optional<std::string> structure_fault(const std::vector<ContentLine>& lines) {
  std::vector<std::string> open;
  for (const auto& line : lines) {
    if (line.name == "BEGIN") {
      open.push_back(upper(value_of(line.unfolded)));
    } else if (line.name == "END") {
      // An END with nothing open, or one naming another component than the last BEGIN, is one
      // reason; anything still open at the end is the other.
      if (open.empty() || open.back() != upper(value_of(line.unfolded))) {
        return "日历数据的结构有误";
      }
      open.pop_back();
    }
  }
  if (!open.empty()) return "日历数据不完整";
  return std::nullopt;
}

std::optional<TodoLines> find_master_todo(const std::vector<ContentLine>& lines) {
  std::vector<std::string> open;
  std::optional<TodoLines> master;
  TodoLines current;
  bool overrides = false;
  int masters = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // in_todo is computed before this line changes the stack, so it is false on BEGIN:VTODO itself
    // and true on its END:VTODO. The lines of a VALARM inside the task sit at depth three, so they
    // are not counted as the task's own.
    const bool in_todo = open.size() == 2 && open[0] == "VCALENDAR" && open[1] == "VTODO";
    if (line.name == "BEGIN") {
      open.push_back(upper(value_of(line.unfolded)));
      if (open.size() == 2 && open[0] == "VCALENDAR" && open[1] == "VTODO") {
        current = TodoLines{i, i, {}};
        overrides = false;
      }
    } else if (line.name == "END") {
      if (open.empty() || open.back() != upper(value_of(line.unfolded))) return std::nullopt;
      open.pop_back();
      // A VTODO carrying RECURRENCE-ID overrides one occurrence and is not counted; two plain
      // VTODOs make masters 2, and nothing is returned.
      if (in_todo && !overrides) {
        current.end = i;
        master = current;
        ++masters;
      }
    } else if (in_todo) {
      if (!is_plain_name(line.name)) return std::nullopt;
      current.own.push_back(i);
      overrides = overrides || line.name == "RECURRENCE-ID";
    }
  }
  if (masters != 1 || !open.empty()) return std::nullopt;
  return master;
}

}  // namespace quillet::sync
