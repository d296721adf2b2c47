// Outside JSON either parses within the depth limit or is refused with a reason; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json_input.h"

namespace {

// Depth of the parsed value, walked without recursion so that the check itself cannot overflow.
std::size_t depth_of(const nlohmann::json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [value, depth] = stack.back();
    stack.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto value = quillet::parse_json_input(text, error, 8);
  if (!value) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (depth_of(*value) > 8) std::abort();
  (void)value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
