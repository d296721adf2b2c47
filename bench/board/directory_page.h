#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/page_source.h"

namespace quillet::bench {

// A built page served from a folder on disk, read afresh at every request. Paths that would leave
// the folder are not found.
class DirectoryPage final : public PageSource {
 public:
  explicit DirectoryPage(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::optional<PageResponse> find(std::string_view path) const override;

 private:
  std::filesystem::path folder_;
};

}  // namespace quillet::bench
