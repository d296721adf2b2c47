#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

struct PageResponse {
  std::string mime_type;
  std::string body;
};

// The files of the program's page, by request path; the web view is served from nothing else.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // The file at `path` ("/assets/x.js"; "/" is the page document), or nothing.
  virtual std::optional<PageResponse> find(std::string_view path) const = 0;
};

}  // namespace quillet
