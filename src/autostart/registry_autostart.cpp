/*
 * Registers, removes and queries start-on-login through the Registry interface, using the Run key
 * of the machine root and then of the user root. Enabling writes the command string to Run; where
 * a StartupApproved\Run key already exists, it also writes a switch value that reads as on. An
 * access-denied answer from the machine root sends the write to the user root. Disabling tries
 * both roots. The query first looks for a valid string value under Run in either root, then
 * requires that no root's switch reads as off.
 */
#include "autostart/registry_autostart.h"

#include <algorithm>
#include <optional>

#include "text/unicode.h"

namespace quillet {
namespace {

constexpr RegistryRoot kRootOrder[] = {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser};

// Keeps the failing call's code so callers can tell denial from other errors, along with the
// message for the user.
struct Failure {
  HResult code;
  std::string text;
};
// Nothing on success.
using Step = std::optional<Failure>;

// Builds for example "cannot open HKEY_CURRENT_USER\<key>: Access is denied. (0x80070005)". When a
// value name is given, it follows after another backslash.
Failure failure(HResult code, const char* doing, RegistryRoot root, const char* key,
                const std::string& name = {}) {
  std::string where = std::string(registry_root_name(root)) + "\\" + key;
  if (!name.empty()) where += "\\" + name;
  return {code, std::string("cannot ") + doing + " " + where + ": " + describe_hresult(code)};
}

// The path, one space, and the arguments joined with spaces: with no arguments the value ends
// in a space.
std::string run_command(const AutostartEntry& entry) {
  std::string command = entry.path + " ";
  for (std::size_t i = 0; i < entry.args.size(); ++i) {
    if (i > 0) command += ' ';
    command += entry.args[i];
  }
  return command;
}

// Encodes the text as REG_SZ bytes: each UTF-16 unit low byte first, then a two-byte NUL
// terminator, so "A" becomes 41 00 00 00. Returns nothing when utf8_to_utf16 rejects the text.
std::optional<RegistryValue> string_value(const std::string& text) {
  const auto units = utf8_to_utf16(text);
  if (!units) return std::nullopt;
  RegistryValue value{RegistryType::Sz, {}};
  value.data.reserve((units->size() + 1) * 2);
  for (const char16_t unit : *units) {
    value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

bool holds_utf16(const std::vector<std::uint8_t>& data) {
  std::u16string units;
  // An odd last byte is no code unit; reading the string ignores it.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return is_valid_utf16(units);
}

// The startup-apps switch: "on" unless the last 8 of at least 8 bytes hold anything.
bool approval_data_approves(const std::vector<std::uint8_t>& data) {
  // Fewer than 8 bytes, including an empty value, counts as on. For a 12-byte value, any nonzero
  // byte among bytes 4 to 11 makes it off.
  if (data.size() < 8) return true;
  return std::all_of(data.end() - 8, data.end(), [](std::uint8_t byte) { return byte == 0; });
}

Step write_entry(Registry& registry, RegistryRoot root, const std::string& name,
                 const RegistryValue& command) {
  {
    // The block scope destroys, and so closes, the Run key before the StartupApproved key is
    // opened.
    auto run = registry.create_key(root, kRunKeyPath, kRunKeyWriteAccess);
    if (run.status != kHResultOk) return failure(run.status, "open", root, kRunKeyPath);
    if (const HResult set = run.key->set_value(name, command); set != kHResultOk) {
      return failure(set, "write", root, kRunKeyPath, name);
    }
  }
  auto approved = registry.open_key(root, kStartupApprovedKeyPath, kKeyWrite);
  // Windows creates this key where it keeps the switches; elsewhere there is nothing to write.
  if (approved.status == kHResultFileNotFound) return std::nullopt;
  if (approved.status != kHResultOk) {
    return failure(approved.status, "open", root, kStartupApprovedKeyPath);
  }
  // Twelve bytes whose last eight are zero, which approval_data_approves reads as on.
  const RegistryValue on{RegistryType::Binary, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  if (const HResult set = approved.key->set_value(name, on); set != kHResultOk) {
    return failure(set, "write", root, kStartupApprovedKeyPath, name);
  }
  return std::nullopt;
}

Step remove_entry(Registry& registry, RegistryRoot root, const std::string& name) {
  auto run = registry.open_key(root, kRunKeyPath, kKeyWrite);
  // A missing Run key and a missing value both mean there is nothing left to remove, so both count
  // as success.
  if (run.status == kHResultFileNotFound) return std::nullopt;
  if (run.status != kHResultOk) return failure(run.status, "open", root, kRunKeyPath);
  const HResult removed = run.key->delete_value(name);
  if (removed == kHResultOk || removed == kHResultFileNotFound) return std::nullopt;
  return failure(removed, "remove", root, kRunKeyPath, name);
}

// Whether a "Run" value of that name exists at all, of whatever type; nothing when unknown.
std::optional<bool> run_value_exists(Registry& registry, RegistryRoot root,
                                     const std::string& name) {
  // Unlike entry_present, this does not check the value's type or bytes. Any other failure gives
  // nothing, which compares unequal to true in disable_autostart.
  auto run = registry.open_key(root, kRunKeyPath, kKeyRead);
  if (run.status == kHResultFileNotFound) return false;
  if (run.status != kHResultOk) return std::nullopt;
  const auto read = run.key->get_value(name);
  if (read.status == kHResultFileNotFound) return false;
  if (read.status != kHResultOk) return std::nullopt;
  return true;
}

Result<bool> entry_present(Registry& registry, RegistryRoot root, const std::string& name) {
  auto run = registry.open_key(root, kRunKeyPath, kKeyRead);
  if (run.status == kHResultFileNotFound) return false;
  if (run.status != kHResultOk) {
    return Result<bool>::error(failure(run.status, "open", root, kRunKeyPath).text);
  }
  const auto read = run.key->get_value(name);
  if (read.status == kHResultFileNotFound) return false;
  HResult status = read.status;
  // A value that exists but is not a string type, or whose bytes are not valid UTF-16, is reported
  // as an error rather than as absent.
  if (status == kHResultOk) {
    const auto type = read.value.type;
    if (type != RegistryType::Sz && type != RegistryType::ExpandSz) {
      status = kHResultInvalidData;
    } else if (!holds_utf16(read.value.data)) {
      status = kHResultNoUnicodeTranslation;
    }
  }
  if (status != kHResultOk) {
    return Result<bool>::error(failure(status, "read", root, kRunKeyPath, name).text);
  }
  return true;
}

Result<bool> entry_approved(Registry& registry, RegistryRoot root, const std::string& name) {
  auto approved = registry.open_key(root, kStartupApprovedKeyPath, kKeyRead);
  // Without the switch key, or without a switch value for the name, the entry counts as on.
  if (approved.status == kHResultFileNotFound) return true;
  if (approved.status != kHResultOk) {
    return Result<bool>::error(
        failure(approved.status, "open", root, kStartupApprovedKeyPath).text);
  }
  const auto read = approved.key->get_value(name);
  if (read.status == kHResultFileNotFound) return true;
  if (read.status != kHResultOk) {
    return Result<bool>::error(
        failure(read.status, "read", root, kStartupApprovedKeyPath, name).text);
  }
  return approval_data_approves(read.value.data);
}

}  // namespace

Outcome RegistryAutostart::enable_autostart() {
  // The command is converted before any registry call, so an unencodable path fails without
  // touching either root.
  const auto command = string_value(run_command(entry_));
  if (!command) {
    return Outcome::error("cannot write the path " + printable_utf8(entry_.path) +
                          " to the registry: " + describe_hresult(kHResultNoUnicodeTranslation));
  }
  Step step = write_entry(registry_, RegistryRoot::LocalMachine, entry_.name, *command);
  // Denied is what a program that does not run elevated gets: register for this user instead.
  if (step && step->code == kHResultAccessDenied) {
    step = write_entry(registry_, RegistryRoot::CurrentUser, entry_.name, *command);
  }
  return step ? Outcome::error(step->text) : Outcome::ok();
}

Outcome RegistryAutostart::disable_autostart() {
  const Step machine = remove_entry(registry_, RegistryRoot::LocalMachine, entry_.name);
  // Denial at the machine root is held back here. The user root is still cleaned, and the denial
  // matters only if the machine value is then found to remain.
  if (machine && machine->code != kHResultAccessDenied) return Outcome::error(machine->text);
  if (const Step user = remove_entry(registry_, RegistryRoot::CurrentUser, entry_.name)) {
    return Outcome::error(user->text);
  }
  // A machine-wide entry this user may not remove still starts the program: saying "done"
  // would be a lie.
  if (machine && run_value_exists(registry_, RegistryRoot::LocalMachine, entry_.name) == true) {
    return Outcome::error(machine->text);
  }
  return Outcome::ok();
}

Result<bool> RegistryAutostart::is_autostart_enabled() {
  bool present = false;
  // Presence is settled first. A read failure at the machine root stops the query even if the user
  // root holds a valid entry, and finding the entry at the machine root skips the user root.
  for (const RegistryRoot root : kRootOrder) {
    auto here = entry_present(registry_, root, entry_.name);
    if (!here.is_ok()) return here;
    if (here.value()) {
      present = true;
      break;
    }
  }
  if (!present) return false;
  // Both roots' switches are checked wherever the entry was found, so an off switch in either
  // root, or any read error, decides the answer.
  for (const RegistryRoot root : kRootOrder) {
    auto approved = entry_approved(registry_, root, entry_.name);
    if (!approved.is_ok() || !approved.value()) return approved;
  }
  return true;
}

}  // namespace quillet
