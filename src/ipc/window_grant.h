#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/outcome.h"
#include "platform/screen.h"
#include "platform/web_view_shell.h"

namespace quillet {

// The window operations a page may use, and nothing else. `window` is the caller's own window
// unless the call names another by "label".
class WindowGrant {
 public:
  WindowGrant(const ShellConfig& config, WebViewShell& shell, const Screen& screen)
      : config_(config), shell_(shell), screen_(screen) {}

  // Nothing when `name` is not a window operation at all; otherwise its result or error.
  std::optional<Result<nlohmann::json>> call(std::string_view name, const nlohmann::json& args,
                                             Window& caller);

 private:
  const ShellConfig& config_;
  WebViewShell& shell_;
  const Screen& screen_;
};

}  // namespace quillet
