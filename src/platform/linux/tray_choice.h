#pragma once

#include <memory>
#include <span>

#include "base/embedded_file.h"
#include "platform/tray_backend.h"

namespace quillet {

// The desktop's tray icon, chosen when it is shown: a StatusNotifierItem when a notification
// area host is on the session bus, an XEmbed icon otherwise. `icons` are the application icon's
// PNG files; they must outlive the tray.
std::unique_ptr<TrayBackend> make_linux_tray(std::span<const EmbeddedFile> icons);

}  // namespace quillet
