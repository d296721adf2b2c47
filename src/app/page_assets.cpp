/*
 * Serves the embedded page files by exact path match and labels each with a MIME type chosen from
 * its extension.
 */
#include "app/page_assets.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace quillet {

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  // Only the last path segment is searched for a dot, so "/v1.2/app" has no extension and gets the
  // fallback type, while "/a/b.min.js" gets ".js".
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const auto ext = name.substr(dot);
    for (const auto& [known, type] : kTypes) {
      if (ext == known) return type;
    }
  }
  return "application/octet-stream";
}

PageAssets::PageAssets(std::span<const EmbeddedFile> files, std::string document)
    : files_(files), document_("/" + std::move(document)) {}

std::optional<PageResponse> PageAssets::find(std::string_view path) const {
  // An empty path is treated like "/".
  if (path.empty() || path == "/") path = document_;
  for (const auto& file : files_) {
    // Each successful find runs decompress again.
    if (path == file.path) return PageResponse{std::string(mime_type_for(path)), decompress(file)};
  }
  return std::nullopt;
}

}  // namespace quillet
