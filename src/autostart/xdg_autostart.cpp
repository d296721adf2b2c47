/*
 * Registers start-on-login as an XDG autostart desktop file, finds the machine and user autostart
 * folders from the environment, and answers whether the entry is on. Every write, remove and read
 * goes through the AutostartFiles object. Enabling writes to the machine folder and falls back to
 * the user folder only on a refusal. Disabling removes the file from both folders and reports a
 * machine file it could not remove. The query reads both files and parses each one with
 * desktop_entry_approved.
 */
#include "autostart/xdg_autostart.h"

#include <cstdlib>
#include <string_view>

#include "autostart/desktop_entry.h"
#include "text/unicode.h"

namespace quillet {
namespace {

// These errors count as a refusal, which leads to the user folder being used instead; any other
// error is reported.
bool refused(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

std::string describe(const std::filesystem::path& file) {
  return printable_utf8(file.string());
}

std::string failure(const char* doing, const std::filesystem::path& file,
                    const std::error_code& error) {
  return std::string("cannot ") + doing + " the autostart entry " + describe(file) + ": " +
         error.message();
}

constexpr const char* kNoUserFolder =
    "no folder for the user's autostart entries: neither XDG_CONFIG_HOME nor HOME is set";

}  // namespace

XdgAutostartDirs xdg_autostart_dirs(const char* config_dirs, const char* config_home,
                                    const char* home) {
  XdgAutostartDirs dirs{"/etc/xdg/autostart", std::nullopt};
  // Only the first absolute item counts: "rel:/opt/xdg:/etc/xdg" gives /opt/xdg/autostart. An
  // unset, empty or all-relative list keeps /etc/xdg/autostart.
  std::string_view list = config_dirs ? config_dirs : "";
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view item = list.substr(0, colon);
    if (!item.empty() && item.front() == '/') {
      dirs.machine = std::filesystem::path(item) / "autostart";
      break;
    }
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  // An absolute XDG_CONFIG_HOME wins; otherwise an absolute HOME gives <home>/.config/autostart.
  // With neither, user stays empty and a refused machine write fails with kNoUserFolder.
  if (config_home != nullptr && config_home[0] == '/') {
    dirs.user = std::filesystem::path(config_home) / "autostart";
  } else if (home != nullptr && home[0] == '/') {
    dirs.user = std::filesystem::path(home) / ".config" / "autostart";
  }
  return dirs;
}

XdgAutostartDirs xdg_autostart_dirs_from_environment() {
  return xdg_autostart_dirs(std::getenv("XDG_CONFIG_DIRS"), std::getenv("XDG_CONFIG_HOME"),
                            std::getenv("HOME"));
}

std::filesystem::path XdgAutostart::file_in(const std::filesystem::path& folder) const {
  return folder / (entry_.name + ".desktop");
}

Outcome XdgAutostart::enable_autostart() {
  const auto text = autostart_desktop_file(entry_);
  if (!text.is_ok()) return Outcome::error("cannot write the autostart entry: " + text.message());
  const auto machine = file_in(dirs_.machine);
  const auto error = files_.replace(machine, text.value());
  // An empty error code means the machine file was written.
  if (!error) return Outcome::ok();
  // Refused is what a program that does not run as root gets: register for this user instead.
  if (!refused(error)) return Outcome::error(failure("write", machine, error));
  if (!dirs_.user) return Outcome::error(kNoUserFolder);
  const auto user = file_in(*dirs_.user);
  if (const auto user_error = files_.replace(user, text.value())) {
    return Outcome::error(failure("write", user, user_error));
  }
  return Outcome::ok();
}

Outcome XdgAutostart::disable_autostart() {
  const auto machine = file_in(dirs_.machine);
  const auto machine_error = files_.remove(machine);
  // A refused machine removal is remembered rather than returned, so the user file is still
  // removed.
  if (machine_error && !refused(machine_error)) {
    return Outcome::error(failure("remove", machine, machine_error));
  }
  if (dirs_.user) {
    const auto user = file_in(*dirs_.user);
    if (const auto user_error = files_.remove(user)) {
      return Outcome::error(failure("remove", user, user_error));
    }
  }
  // A machine-wide entry this user may not remove still starts the program: saying "done"
  // would be a lie.
  if (machine_error && files_.read(machine).bytes) {
    return Outcome::error(failure("remove", machine, machine_error));
  }
  return Outcome::ok();
}

Result<std::optional<bool>> XdgAutostart::read_entry(
    const std::optional<std::filesystem::path>& folder) {
  using R = Result<std::optional<bool>>;
  // A user folder that is not configured is treated like a folder without the file: an empty
  // optional, meaning no entry there.
  if (!folder) return std::optional<bool>();
  const auto file = file_in(*folder);
  const auto read = files_.read(file);
  // A read error fails the whole query, and so does a file that desktop_entry_approved rejects.
  if (read.error) return R::error(failure("read", file, read.error));
  if (!read.bytes) return std::optional<bool>();
  const auto approved = desktop_entry_approved(*read.bytes);
  if (!approved.is_ok()) {
    return R::error("the autostart entry " + describe(file) +
                    " is not a valid desktop entry: " + approved.message());
  }
  return std::optional<bool>(approved.value());
}

Result<bool> XdgAutostart::is_autostart_enabled() {
  // Both files are read on every path through the three steps (presence, then the switch in
  // each folder), so reading both first gives the same answers and the same failures.
  const auto machine = read_entry(dirs_.machine);
  if (!machine.is_ok()) return Result<bool>::error(machine.message());
  const auto user = read_entry(dirs_.user);
  if (!user.is_ok()) return Result<bool>::error(user.message());
  if (!machine.value() && !user.value()) return false;
  // A missing entry counts as on in this AND. For example, no machine file plus a user file with
  // Hidden=true gives false; two missing files already returned false.
  return machine.value().value_or(true) && user.value().value_or(true);
}

}  // namespace quillet
