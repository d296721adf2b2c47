#pragma once

#include <memory>
#include <span>

#include "app/embedded_file.h"
#include "app/page_assets.h"
#include "platform/outcome.h"
#include "platform/web_view_shell.h"

namespace quillet {

// Opens the display and prepares GTK and the shared web context. Fails when there is no display.
Result<std::unique_ptr<WebViewShell>> make_gtk_shell(const PageAssets& page,
                                                     std::span<const EmbeddedFile> icons);

}  // namespace quillet
