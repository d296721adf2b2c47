#include "sync/server_url.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillet::sync {
namespace {

using ::testing::HasSubstr;

struct ParseCase {
  const char* text;
  const char* expected;  // text() of the parsed URL, or a piece of the reason when refused
  bool ok;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.text;
}

class ParseServerUrl : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseServerUrl, NormalisesOrRefuses) {
  const auto& c = GetParam();
  const auto parsed = parse_server_url(c.text);
  ASSERT_EQ(parsed.is_ok(), c.ok) << (parsed.is_ok() ? parsed.value().text() : parsed.message());
  if (c.ok) {
    EXPECT_EQ(parsed.value().text(), c.expected);
  } else {
    EXPECT_THAT(parsed.message(), HasSubstr(c.expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseServerUrl,
    ::testing::Values(
        ParseCase{"https://dav.example", "https://dav.example/", true},
        ParseCase{" HTTPS://Dav.Example:443/Cal/?a=b#frag ", "https://dav.example/Cal/?a=b", true},
        ParseCase{"http://127.0.0.1:5232/", "http://127.0.0.1:5232/", true},
        ParseCase{"http://[::1]:5232/dav/", "http://[::1]:5232/dav/", true},
        ParseCase{"https://dav.example:/x", "https://dav.example/x", true},
        ParseCase{"ftp://dav.example/", "only http and https", false},
        ParseCase{"dav.example/cal/", "no scheme", false},
        ParseCase{"https:dav.example", "no host", false},
        ParseCase{"https:///cal/", "no host", false},
        ParseCase{"https://alice:secret@dav.example/", "user name or password", false},
        ParseCase{"https://dav.example:99999/", "port", false},
        ParseCase{"https://dav.example:12ab/", "port", false},
        ParseCase{"https://dav example/", "host", false},
        ParseCase{"https://dävé.example/", "host", false},
        ParseCase{"https://[::1/", "IPv6", false},
        ParseCase{"https://dav.example/a\tb", "control characters", false}));

struct CheckCase {
  const char* url;
  bool allow_plain_http;
  bool ok;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.url;
}

class CheckServerUrl : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckServerUrl, HttpsOrLoopback) {
  const auto& c = GetParam();
  const auto parsed = parse_server_url(c.url);
  ASSERT_TRUE(parsed.is_ok()) << parsed.message();
  EXPECT_EQ(check_server_url(parsed.value(), c.allow_plain_http).is_ok(), c.ok) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckServerUrl,
    ::testing::Values(
        CheckCase{"https://dav.example/", false, true},
        CheckCase{"http://dav.example/", false, false},
        CheckCase{"http://dav.example/", true, true},
        CheckCase{"http://127.0.0.1:5232/", false, true},
        CheckCase{"http://127.255.3.4/", false, true},
        CheckCase{"http://localhost:5232/", false, true},
        CheckCase{"http://LOCALHOST/", false, true}, CheckCase{"http://[::1]:5232/", false, true},
        CheckCase{"http://[0:0:0:0:0:0:0:1]/", false, true},
        CheckCase{"http://[::2]/", false, false}, CheckCase{"http://[1::1]/", false, false},
        CheckCase{"http://[::ffff:127.0.0.1]/", false, false},
        CheckCase{"http://128.0.0.1/", false, false},
        CheckCase{"http://127.0.0.1.evil.example/", false, false},
        CheckCase{"http://127.0.0/", false, false}, CheckCase{"http://127.0.0.01/", false, false},
        CheckCase{"http://127.0.0.256/", false, false},
        CheckCase{"http://localhost.evil.example/", false, false},
        CheckCase{"http://evil-localhost/", false, false}));

TEST(DiscoveryStartPoints, TheAddressThenTheWellKnownOneOnItsOrigin) {
  struct Case {
    const char* url;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{"https://dav.example/",
                             {"https://dav.example/", "https://dav.example/.well-known/caldav"}},
                        Case{"https://dav.example:8443/remote.php/dav?x=1",
                             {"https://dav.example:8443/remote.php/dav?x=1",
                              "https://dav.example:8443/.well-known/caldav"}},
                        Case{"https://dav.example/.well-known/caldav",
                             {"https://dav.example/.well-known/caldav"}}}) {
    std::vector<std::string> points;
    for (const ServerUrl& point : discovery_start_points(parse_server_url(c.url).value())) {
      points.push_back(point.text());
    }
    EXPECT_EQ(points, c.expected) << c.url;
  }
}

}  // namespace
}  // namespace quillet::sync
