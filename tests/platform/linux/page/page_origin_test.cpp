/*
 * Checks that the page origin and its allow pattern are built from the scheme and host. It also
 * checks that is_page_uri accepts only URIs on exactly that scheme and host with a path, and
 * rejects near-miss hosts, a missing slash, other schemes, an empty string and null.
 */
#include "platform/linux/page/page_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(PageOrigin, OriginAndAllowPatternAreBuiltFromSchemeAndHost) {
  EXPECT_EQ(std::string(kPageOrigin.data()),
            std::string(kPageScheme) + "://" + std::string(kPageHost) + "/");
  EXPECT_EQ(std::string(kPageUriPattern.data()), std::string(kPageOrigin.data()) + "*");
  // kPageOrigin is used through data() as a C string, so its last element must be the terminator.
  EXPECT_EQ(kPageOrigin.back(), '\0');
}

TEST(PageOrigin, OnlyDocumentsOfThePageItselfAreThePage) {
  const struct {
    const char* uri;
    bool page;
  } cases[] = {
      {"quillet://localhost/", true},
      {"quillet://localhost/index.html", true},
      {"quillet://localhost/assets/x.js?v=1#top", true},
      {"quillet://localhost", false},
      {"quillet://localhost.example/", false},
      {"quillet://localhost@example/", false},
      {"quillet://other/index.html", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_page_uri(c.uri), c.page) << (c.uri ? c.uri : "(none)");
  }
}

}  // namespace
}  // namespace quillet
