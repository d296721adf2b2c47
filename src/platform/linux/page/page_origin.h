#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quillet {

namespace origin_detail {
// The parts joined into one null-terminated constant.
template <std::size_t... N>
constexpr auto join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
  std::size_t at = 0;
  for (std::string_view part : {std::string_view(parts, N - 1)...}) {
    for (char c : part) joined[at++] = c;
  }
  return joined;
}
}  // namespace origin_detail

// Where the program's page lives. Everything else about the origin derives from these two.
inline constexpr char kPageScheme[] = "quillet";
inline constexpr char kPageHost[] = "localhost";

inline constexpr auto kPageOrigin = origin_detail::join(kPageScheme, "://", kPageHost, "/");
// A user-script allow pattern matching every document of the page and nothing else.
inline constexpr auto kPageUriPattern = origin_detail::join(kPageScheme, "://", kPageHost, "/*");

// True for a URI of the program's own page; the trailing slash keeps "localhost.other" out.
constexpr bool is_page_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string_view(kPageOrigin.data()));
}

}  // namespace quillet
