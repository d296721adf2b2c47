// What a broken or hostile server can send: each refused with a clear reason, no crash, nothing
// read from disk or network, nothing printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "sync/dav_error.h"
#include "sync/dav_limits.h"
#include "sync/fixture_file.h"
#include "sync/multistatus.h"

namespace quillet::sync {
namespace {

using fixtures::fixture_path;
using fixtures::read_fixture;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

std::string nested(int depth) {
  std::string body = R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/x</d:href>)";
  for (int i = 0; i < depth; ++i) body += "<d:x>";
  for (int i = 0; i < depth; ++i) body += "</d:x>";
  return body + "</d:response></d:multistatus>";
}

std::string oversized() {
  std::string body = R"(<d:multistatus xmlns:d="DAV:">)";
  body.append(kMaxMultistatusBytes, ' ');
  return body + "</d:multistatus>";
}

// The external entity names a real file by its absolute path: were it ever loaded, its marker
// would show up in the display name.
std::string external_entity() {
  std::string body = read_fixture("external_entity.xml");
  body.replace(body.find("secret.txt"), 10, "file://" + fixture_path("secret.txt"));
  return body;
}

// The bodies are made when the case runs, not when the cases are listed: the oversized one would
// otherwise be built by every run of this program, whichever tests it was asked for.
struct HostileCase {
  const char* name;
  std::function<std::string()> body;
  const char* reason;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileAnswers : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileAnswers, AreRefusedWithAReasonAndNothingPrinted) {
  const auto& c = GetParam();
  const std::string body = c.body();
  ::testing::internal::CaptureStderr();
  const auto read = read_multistatus(body);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(read.is_ok());
  EXPECT_THAT(read.message(), HasSubstr(c.reason));
  EXPECT_THAT(read.message(), Not(HasSubstr("SECRET-MARKER")));
  EXPECT_LT(read.message().size(), 240u);
  EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, HostileAnswers,
    ::testing::Values(
        HostileCase{"BillionLaughs", [] { return read_fixture("billion_laughs.xml"); },
                    "document type declaration"},
        HostileCase{"ExternalEntity", external_entity, "document type declaration"},
        HostileCase{"UndeclaredEntity", [] { return read_fixture("undeclared_entity.xml"); },
                    "not well-formed"},
        HostileCase{"DeepNesting", [] { return nested(kMaxXmlDepth); }, "nested too deeply"},
        HostileCase{"OverTheSizeCap", oversized, "larger than"},
        HostileCase{"NotXml", [] { return read_fixture("not_xml.txt"); }, "not well-formed"},
        HostileCase{"Truncated", [] { return read_fixture("truncated.xml"); }, "not well-formed"},
        HostileCase{"Empty", [] { return std::string(); }, "empty"},
        HostileCase{"NulByte", [] { return "<d:multistatus xmlns:d=\"DAV:\">\0</d:multistatus>"s; },
                    "not well-formed"},
        HostileCase{"Unbound prefix", [] { return std::string("<d:multistatus/>"); },
                    "not well-formed"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::erase(name, ' ');
      return name;
    });

TEST(HostileXml, NestingJustUnderTheCapIsRead) {
  // The answer's own two levels plus the padding reach the cap exactly.
  const auto read = read_multistatus(nested(kMaxXmlDepth - 2));
  ASSERT_TRUE(read.is_ok()) << read.message();
  EXPECT_EQ(read.value().responses.at(0).href, "/x");
}

TEST(HostileXml, AnErrorBodyWithADoctypeIsRefusedToo) {
  const auto read =
      read_dav_error("<!DOCTYPE error [<!ENTITY e SYSTEM \"file://" + fixture_path("secret.txt") +
                     "\">]><error xmlns=\"DAV:\"><valid-sync-token>&e;</valid-sync-token></error>");
  ASSERT_FALSE(read.is_ok());
  EXPECT_THAT(read.message(), HasSubstr("document type declaration"));
}

// Each parse reports its own first error: the handler belongs to the parse, not the process.
TEST(HostileXml, ParsesOnTwoThreadsKeepTheirOwnReasons) {
  const std::string on_line_one = "<d:multistatus xmlns:d=\"DAV:\"><oops</d:multistatus>";
  const std::string on_line_four = "<d:multistatus xmlns:d=\"DAV:\">\n\n\n<oops</d:multistatus>";
  auto parse_many = [](const std::string& body, const char* line, bool& all_right) {
    all_right = true;
    for (int i = 0; i < 300; ++i) {
      const auto read = read_multistatus(body);
      if (read.is_ok() || read.message().find(line) == std::string::npos) all_right = false;
    }
  };
  bool first_right = false;
  bool second_right = false;
  std::thread first(parse_many, std::cref(on_line_one), "line 1:", std::ref(first_right));
  std::thread second(parse_many, std::cref(on_line_four), "line 4:", std::ref(second_right));
  first.join();
  second.join();
  EXPECT_TRUE(first_right);
  EXPECT_TRUE(second_right);
}

}  // namespace
}  // namespace quillet::sync
