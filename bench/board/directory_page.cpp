/*
 * Maps a request path to a file under the folder. An empty path or "/" becomes /index.html, the
 * leading slash is dropped so the path stays under the folder, and any ".." part gives not found.
 * The file is read whole in binary, with its MIME type taken from the wanted path.
 */
#include "directory_page.h"

#include <fstream>
#include <sstream>
#include <string>

#include "app/page_assets.h"

namespace quillet::bench {

std::optional<PageResponse> DirectoryPage::find(std::string_view path) const {
  std::string wanted(path.empty() || path == "/" ? "/index.html" : path);
  const std::filesystem::path relative = std::filesystem::path(wanted).relative_path();
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  std::ifstream file(folder_ / relative, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream body;
  body << file.rdbuf();
  return PageResponse{std::string(mime_type_for(wanted)), body.str()};
}

}  // namespace quillet::bench
