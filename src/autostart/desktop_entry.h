#pragma once

#include <string>
#include <string_view>

#include "autostart/autostart_entry.h"
#include "base/outcome.h"

namespace quillet {

// The value of the Exec key as written in the file: each argument quoted where the Desktop
// Entry rules require it (white space, reserved characters), "%" doubled, and the result escaped
// as a string value. An error text when the path or an argument is not valid UTF-8 or holds a
// control character that a desktop file cannot carry.
Result<std::string> desktop_exec_value(const AutostartEntry& entry);

// The whole autostart file for the entry: an application entry named after it, with its icon.
Result<std::string> autostart_desktop_file(const AutostartEntry& entry);

// Whether the session would start an autostart file: false when it says Hidden=true or
// X-GNOME-Autostart-enabled=false. An error text when it is not a desktop entry of type
// Application.
Result<bool> desktop_entry_approved(std::string_view text);

}  // namespace quillet
