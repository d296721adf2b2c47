#pragma once

#include <memory>
#include <span>

#include "base/embedded_file.h"
#include "base/outcome.h"
#include "platform/page_source.h"
#include "platform/web_view_shell.h"

namespace quillet {

// Opens the display and prepares GTK and the shared web context. Fails when there is no display.
Result<std::unique_ptr<WebViewShell>> make_gtk_shell(const PageSource& page,
                                                     std::span<const EmbeddedFile> icons);

}  // namespace quillet
