#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/embedded_file.h"

namespace quillet {

struct PageResponse {
  std::string mime_type;
  std::string body;
};

// MIME type by file extension; WebKit refuses a module script served with a wrong one.
std::string_view mime_type_for(std::string_view path);

// Expands one Brotli-compressed file; throws std::runtime_error on corrupt data.
std::string decompress(const EmbeddedFile& file);

// Serves the page's files by request path. "/" stands for the page document.
class PageAssets {
 public:
  PageAssets(std::span<const EmbeddedFile> files, std::string document);

  // The file at `path` ("/assets/x.js"), or nothing when the program holds no such file.
  std::optional<PageResponse> find(std::string_view path) const;

 private:
  std::span<const EmbeddedFile> files_;
  std::string document_;
};

}  // namespace quillet
