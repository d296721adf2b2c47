/*
 * Builds the text of an XDG autostart desktop file from an AutostartEntry, and judges whether
 * existing file text counts as an enabled entry. Writing happens in two layers: each Exec argument
 * is quoted as needed with its percent signs doubled, and then the whole Exec value gets the
 * format's string escapes. Names and arguments holding invalid UTF-8 or stray control characters
 * are refused up front. Reading splits the text into group headers and key=value lines, keeps only
 * the keys of [Desktop Entry], and then checks Type, Hidden and X-GNOME-Autostart-enabled.
 */
#include "autostart/desktop_entry.h"

#include <algorithm>
#include <map>
#include <optional>

#include "text/unicode.h"

namespace quillet {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that need a backslash inside quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// Covers the C0 controls and DEL; bytes of 0x80 and above, which are parts of UTF-8 sequences, are
// not counted.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

std::string quote_argument(std::string_view argument) {
  // An empty argument is quoted too, so it survives as its own argument. The argument a b becomes
  // "a b" with quotes, while 50%off stays unquoted as 50%%off.
  const bool quote = argument.empty() || std::any_of(argument.begin(), argument.end(), [](char c) {
                       return kReserved.find(c) != std::string_view::npos || is_control(c);
                     });
  std::string out = quote ? "\"" : "";
  for (const char c : argument) {
    if (c == '%') {
      out += "%%";  // a single "%" would start a field code
      continue;
    }
    // Backslashes are added only inside quotes; an unquoted argument cannot hold these characters,
    // since each of them is also in kReserved.
    if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// The escapes of a string value: the quoting above is undone only after these.
std::string escape_string(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Returns the reason the text cannot be written, or nothing. Newline, tab and carriage return pass
// this check because escape_string later turns them into escapes.
std::optional<std::string> unwritable(std::string_view what, std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(what) + " is not valid UTF-8";
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    return is_control(c) && c != '\n' && c != '\t' && c != '\r';
  });
  if (control) return std::string(what) + " holds a control character";
  return std::nullopt;
}

// Only spaces and tabs are trimmed, and an all-blank line becomes empty.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool valid_key(std::string_view key) {
  // Name[locale]: the locale part is not checked further, it only has to be closed.
  const auto bracket = key.find('[');
  const std::string_view name = key.substr(0, bracket);
  // A bracket must be closed at the very end and hold at least one character, so "Name[]" is
  // rejected and "Name[de]" passes.
  if (bracket != std::string_view::npos && (key.back() != ']' || key.size() - bracket < 3)) {
    return false;
  }
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The session's reading of a boolean: "true"/"1" and "false"/"0".
Result<bool> boolean(const std::map<std::string, std::string, std::less<>>& keys,
                     std::string_view key, bool absent) {
  const auto found = keys.find(key);
  // A missing key takes the caller's default value.
  if (found == keys.end()) return absent;
  if (found->second == "true" || found->second == "1") return true;
  if (found->second == "false" || found->second == "0") return false;
  // Any other spelling, such as "yes", is an error rather than a guess.
  return Result<bool>::error(std::string(key) + " is \"" + found->second + "\", not true or false");
}

}  // namespace

// Fails on the first unwritable path or argument. The quoted parts are joined with single spaces,
// and escape_string then runs once over the whole value.
Result<std::string> desktop_exec_value(const AutostartEntry& entry) {
  if (auto bad = unwritable("the executable path", entry.path))
    return Result<std::string>::error(*bad);
  std::string exec = quote_argument(entry.path);
  for (const auto& argument : entry.args) {
    if (auto bad = unwritable("a start-up argument", argument))
      return Result<std::string>::error(*bad);
    exec += ' ';
    exec += quote_argument(argument);
  }
  return escape_string(exec);
}

Result<std::string> autostart_desktop_file(const AutostartEntry& entry) {
  if (auto bad = unwritable("the entry name", entry.name)) return Result<std::string>::error(*bad);
  auto exec = desktop_exec_value(entry);
  if (!exec.is_ok()) return exec;
  const std::string name = escape_string(entry.name);
  // The same escaped name is used for both Name and Icon.
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec.value() +
         "\nIcon=" + name + "\n";
}

Result<bool> desktop_entry_approved(std::string_view text) {
  using R = Result<bool>;
  if (!is_valid_utf8(text)) return R::error("not UTF-8 text");
  std::map<std::string, std::string, std::less<>> keys;  // of [Desktop Entry]
  std::optional<std::string> group;
  bool first_group = true;
  std::size_t number = 0;
  // Lines are split on '\n'. A trailing '\r' is dropped from each line, and number counts blank
  // and comment lines too, so error positions match the file's own line numbers.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (line.front() == '[') {
      // A header needs at least one character between its brackets, so "[]" is an error.
      if (line.back() != ']' || line.size() < 3) return R::error(at + "unclosed group header");
      group = std::string(line.substr(1, line.size() - 2));
      // Only the first group must be [Desktop Entry]; later groups of any name are accepted, but
      // their keys are not kept.
      if (first_group && *group != "Desktop Entry") {
        return R::error(at + "the first group is [" + *group + "], not [Desktop Entry]");
      }
      first_group = false;
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      return R::error(at + "neither a group header nor a key=value line");
    }
    const std::string_view key = trim(line.substr(0, equals));
    // The key name is checked before the group, so a malformed key ahead of any header reports the
    // key.
    if (!valid_key(key)) return R::error(at + "\"" + std::string(key) + "\" is not a key name");
    if (!group) return R::error(at + "a key before the first group");
    // When a key repeats, its last value wins.
    if (*group == "Desktop Entry")
      keys[std::string(key)] = std::string(trim(line.substr(equals + 1)));
  }
  // A file of only blank and comment lines has no group and fails here.
  if (!group) return R::error("no [Desktop Entry] group");
  const auto type = keys.find("Type");
  if (type == keys.end()) return R::error("no Type key");
  if (type->second != "Application") {
    return R::error("Type is \"" + type->second + "\", not \"Application\"");
  }
  auto hidden = boolean(keys, "Hidden", false);
  if (!hidden.is_ok()) return hidden;
  auto enabled = boolean(keys, "X-GNOME-Autostart-enabled", true);
  if (!enabled.is_ok()) return enabled;
  // Hidden defaults to false and X-GNOME-Autostart-enabled defaults to true, so a file holding
  // just Type=Application counts as enabled.
  return !hidden.value() && enabled.value();
}

}  // namespace quillet
