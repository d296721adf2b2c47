#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/embedded_file.h"
#include "platform/page_source.h"

namespace quillet {

// MIME type by file extension; WebKit refuses a module script served with a wrong one.
std::string_view mime_type_for(std::string_view path);

// Serves the page's files by request path. "/" stands for the page document.
class PageAssets final : public PageSource {
 public:
  PageAssets(std::span<const EmbeddedFile> files, std::string document);

  // The file at `path` ("/assets/x.js"), or nothing when the program holds no such file.
  std::optional<PageResponse> find(std::string_view path) const override;

 private:
  std::span<const EmbeddedFile> files_;
  std::string document_;
};

}  // namespace quillet
