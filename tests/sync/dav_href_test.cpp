/*
 * Tests resolve_href, which turns an href from a server response into a full URL against the
 * request's URL. Also tests same_resource_path and same_resource, which decide whether two paths
 * or URLs name one resource. The table suites run as parameterised tests whose PrintTo shows the
 * inputs on failure. Resolution keeps the request's origin: an href leading to another scheme,
 * host or port, or holding text a URL cannot carry, is refused.
 */
#include "sync/dav_href.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillet::sync {
namespace {

// A URL that fails to parse is reported and replaced by a default ServerUrl, so the case still
// runs and then fails on its own check.
ServerUrl url(const char* text) {
  auto parsed = parse_server_url(text);
  EXPECT_TRUE(parsed.is_ok()) << text << ": " << (parsed.is_ok() ? "" : parsed.message());
  return parsed.is_ok() ? parsed.value() : ServerUrl{};
}

struct ResolveCase {
  const char* request;
  const char* href;
  const char* expected;  // the resolved URL, or null when refused
};

void PrintTo(const ResolveCase& c, std::ostream* out) {
  *out << c.request << " + " << c.href;
}

class ResolveHref : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveHref, AgainstTheRequestUrl) {
  const auto& c = GetParam();
  const auto resolved = resolve_href(url(c.request), c.href);
  if (c.expected == nullptr) {
    // The streamed text is evaluated only when the assertion fails, which is when resolution
    // succeeded. So value() is called only on a result that holds one.
    ASSERT_FALSE(resolved.is_ok()) << resolved.value().text();
    return;
  }
  ASSERT_TRUE(resolved.is_ok()) << resolved.message();
  EXPECT_EQ(resolved.value().text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolveHref,
    ::testing::Values(
        // Absolute paths, as Radicale and Xandikos send them.
        ResolveCase{"https://dav.example/alice/tasks/", "/alice/tasks/t1.ics",
                    "https://dav.example/alice/tasks/t1.ics"},
        ResolveCase{"https://dav.example:8443/cal/", "/cal/a%20b%C3%A9.ics",
                    "https://dav.example:8443/cal/a%20b%C3%A9.ics"},
        // Percent-encoding is kept exactly, lower-case hex included.
        ResolveCase{"https://dav.example/cal/", "/cal/a%2fb%c3%a9.ics",
                    "https://dav.example/cal/a%2fb%c3%a9.ics"},
        // What a URL cannot carry raw is encoded; a stray '%' too.
        ResolveCase{"https://dav.example/cal/", "/cal/a b é 100%.ics",
                    "https://dav.example/cal/a%20b%20%C3%A9%20100%25.ics"},
        // Relative to the request's folder, with dot segments.
        ResolveCase{"https://dav.example/cal/tasks/", "t1.ics",
                    "https://dav.example/cal/tasks/t1.ics"},
        ResolveCase{"https://dav.example/cal/tasks", "t1.ics", "https://dav.example/cal/t1.ics"},
        ResolveCase{"https://dav.example/cal/tasks/", "../other/",
                    "https://dav.example/cal/other/"},
        ResolveCase{"https://dav.example/a/", "../../../../etc", "https://dav.example/etc"},
        ResolveCase{"https://dav.example/a/b/", "/a/./c/../d", "https://dav.example/a/d"},
        // An encoded colon is no scheme: the href is a relative path.
        ResolveCase{"http://127.0.0.1:5232/user/calendars/tasks/",
                    "http%3A//127.0.0.1%3A5232/user/calendars/tasks/",
                    "http://127.0.0.1:5232/user/calendars/tasks/http%3A//127.0.0.1%3A5232/user/"
                    "calendars/tasks/"},
        // Absolute URLs on the same origin, default ports and case included.
        ResolveCase{"https://dav.example/cal/", "https://DAV.example:443/cal/t.ics",
                    "https://dav.example/cal/t.ics"},
        ResolveCase{"https://dav.example/cal/", "//dav.example/cal/t.ics",
                    "https://dav.example/cal/t.ics"},
        ResolveCase{"https://dav.example/cal/", "  /cal/t.ics#part  ",
                    "https://dav.example/cal/t.ics"},
        ResolveCase{"https://dav.example/cal/?x=1", "t.ics?y=2",
                    "https://dav.example/cal/t.ics?y=2"},
        // Another scheme, host or port: refused.
        ResolveCase{"https://dav.example/cal/", "http://dav.example/cal/t.ics", nullptr},
        ResolveCase{"https://dav.example/cal/", "https://evil.example/cal/t.ics", nullptr},
        ResolveCase{"https://dav.example/cal/", "https://dav.example:444/cal/t.ics", nullptr},
        ResolveCase{"https://dav.example/cal/", "//evil.example/cal/t.ics", nullptr},
        ResolveCase{"https://dav.example/cal/", "https://dav.example@evil.example/", nullptr},
        ResolveCase{"https://dav.example/cal/", "file:///etc/passwd", nullptr},
        ResolveCase{"https://dav.example/cal/", "", nullptr},
        ResolveCase{"https://dav.example/cal/", "/cal/a\nb", nullptr}));

struct SameCase {
  const char* a;
  const char* b;
  bool same;
};

void PrintTo(const SameCase& c, std::ostream* out) {
  *out << c.a << " vs " << c.b;
}

class SameResource : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameResource, Paths) {
  const auto& c = GetParam();
  // Each pair is checked in both orders, so the comparison must give the same answer either way
  // round.
  EXPECT_EQ(same_resource_path(c.a, c.b), c.same);
  EXPECT_EQ(same_resource_path(c.b, c.a), c.same);
}

// Traces: one trailing slash is ignored, but a doubled one is not. Percent-encoding compares by
// the byte encoded, whatever the hex case, so %C3%A9 equals the raw é and %7E equals ~. Yet %2F is
// no separator, so a%2Fb is one segment, not two. The letter case of the path counts.
INSTANTIATE_TEST_SUITE_P(Table, SameResource,
                         ::testing::Values(SameCase{"/cal/tasks/", "/cal/tasks", true},
                                           SameCase{"/cal/a%c3%a9.ics", "/cal/a%C3%A9.ics", true},
                                           SameCase{"/cal/a%C3%A9.ics", "/cal/aé.ics", true},
                                           SameCase{"/cal/%7Ealice/", "/cal/~alice", true},
                                           SameCase{"/", "/", true},
                                           SameCase{"/cal/a%2Fb", "/cal/a/b", false},
                                           SameCase{"/cal/t1.ics", "/cal/t2.ics", false},
                                           SameCase{"/cal/tasks//", "/cal/tasks", false},
                                           SameCase{"/Cal/", "/cal/", false}));

TEST(SameResource, UrlsAlsoCompareTheirOrigins) {
  // Host case and an explicit 443 do not matter, and a trailing slash is ignored as with paths. A
  // different port or scheme makes the resources different.
  EXPECT_TRUE(same_resource(url("https://DAV.example:443/cal/"), url("https://dav.example/cal")));
  EXPECT_FALSE(
      same_resource(url("https://dav.example/cal/"), url("https://dav.example:8443/cal/")));
  EXPECT_FALSE(same_resource(url("https://dav.example/cal/"), url("http://dav.example/cal/")));
}

}  // namespace
}  // namespace quillet::sync
