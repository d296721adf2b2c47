#include "sync/multistatus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sync/dav_limits.h"
#include "sync/fixture_file.h"

namespace quillet::sync {
namespace {

using fixtures::read_fixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Multistatus read_ok(const std::string& fixture) {
  auto read = read_multistatus(read_fixture(fixture));
  EXPECT_TRUE(read.is_ok()) << fixture << ": " << (read.is_ok() ? "" : read.message());
  return read.is_ok() ? read.value() : Multistatus{};
}

// Discovery: one href inside each property, under each server's own prefixes.
struct DiscoveryCase {
  const char* fixture;
  DavProperty property;
  const char* expected_href;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) {
  *out << c.fixture;
}

class DiscoveryAnswers : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryAnswers, GiveTheHrefInsideTheProperty) {
  const auto& c = GetParam();
  const Multistatus answer = read_ok(c.fixture);
  ASSERT_EQ(answer.responses.size(), 1u);
  const DavResponse& response = answer.responses[0];
  EXPECT_EQ(response.status_of(c.property), 200);
  const auto& hrefs = c.property == DavProperty::kCurrentUserPrincipal
                          ? response.current_user_principal
                          : response.calendar_home_set;
  ASSERT_TRUE(hrefs.has_value());
  EXPECT_THAT(*hrefs, ElementsAre(c.expected_href));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DiscoveryAnswers,
    ::testing::Values(
        DiscoveryCase{"principal_radicale.xml", DavProperty::kCurrentUserPrincipal, "/alice/"},
        DiscoveryCase{"home_set_xandikos.xml", DavProperty::kCalendarHomeSet, "/user/calendars/"}));

TEST(Multistatus, CalendarListTellsCalendarsFromOtherCollectionsAndKeepsMissingPropertiesApart) {
  const Multistatus answer = read_ok("calendars_radicale.xml");
  ASSERT_EQ(answer.responses.size(), 3u);

  const DavResponse& principal = answer.responses[0];
  EXPECT_EQ(principal.href, "/alice/");
  ASSERT_TRUE(principal.resource_type.has_value());
  EXPECT_TRUE(principal.resource_type->principal);
  EXPECT_TRUE(principal.resource_type->collection);
  EXPECT_FALSE(principal.resource_type->calendar);
  EXPECT_EQ(principal.status_of(DavProperty::kDisplayName), 404);
  EXPECT_FALSE(principal.display_name.has_value());
  EXPECT_FALSE(principal.supported_components.has_value());

  const DavResponse& tasks = answer.responses[1];
  EXPECT_EQ(tasks.href, "/alice/tasks/");
  ASSERT_TRUE(tasks.resource_type.has_value());
  EXPECT_TRUE(tasks.resource_type->calendar);
  EXPECT_EQ(tasks.display_name, "Tâches & co");
  EXPECT_EQ(tasks.calendar_color, "#ff0000ff");
  EXPECT_EQ(tasks.ctag, "\"438a96e2\"");
  EXPECT_EQ(tasks.sync_token, "http://radicale.org/ns/sync/e3b0c442");
  ASSERT_TRUE(tasks.supported_components.has_value());
  EXPECT_THAT(*tasks.supported_components, ElementsAre("VTODO"));
  EXPECT_TRUE(tasks.problems.empty());

  const DavResponse& events = answer.responses[2];
  ASSERT_TRUE(events.supported_components.has_value());
  EXPECT_THAT(*events.supported_components, ElementsAre("VEVENT"));
  EXPECT_EQ(events.status_of(DavProperty::kCalendarColor), 404);
  EXPECT_EQ(events.status_of(DavProperty::kDisplayName), 200);
  EXPECT_FALSE(events.calendar_color.has_value());
  EXPECT_EQ(events.status_of(DavProperty::kEtag), 0);
}

TEST(Multistatus, CalendarListWithEveryComponentAndBareTokens) {
  const Multistatus answer = read_ok("calendars_xandikos.xml");
  ASSERT_EQ(answer.responses.size(), 2u);
  EXPECT_FALSE(answer.responses[0].resource_type->calendar);
  EXPECT_EQ(answer.responses[0].status_of(DavProperty::kSupportedComponents), 404);
  const DavResponse& tasks = answer.responses[1];
  EXPECT_TRUE(tasks.resource_type->calendar);
  EXPECT_EQ(tasks.sync_token, "498fa66c");
  EXPECT_THAT(*tasks.supported_components, ElementsAre("VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY"));
}

// A sync-collection answer: the new token (first or last), a change with its ETag, a removal
// as a response of its own status and no properties.
TEST(Multistatus, SyncCollectionGivesChangesRemovalsAndTheNewToken) {
  struct Case {
    const char* fixture;
    const char* token;
    const char* changed;
    const char* etag;
    const char* removed;
  };
  for (const Case& c : {Case{"sync_delta_radicale.xml", "http://radicale.org/ns/sync/b9f49459",
                             "/alice/tasks/t1.ics", "\"bd534f2d\"", "/alice/tasks/t2.ics"},
                        Case{"sync_delta_xandikos.xml", "159dd8ff", "/user/calendars/tasks/t1.ics",
                             "\"004145df\"", "/user/calendars/tasks/t2.ics"}}) {
    SCOPED_TRACE(c.fixture);
    const Multistatus answer = read_ok(c.fixture);
    EXPECT_EQ(answer.sync_token, c.token);
    ASSERT_EQ(answer.responses.size(), 2u);
    const DavResponse* changed = nullptr;
    const DavResponse* removed = nullptr;
    for (const auto& response : answer.responses) {
      (response.status ? removed : changed) = &response;
    }
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(changed->href, c.changed);
    EXPECT_EQ(changed->etag, c.etag);
    EXPECT_EQ(changed->status_of(DavProperty::kEtag), 200);
    EXPECT_EQ(removed->href, c.removed);
    EXPECT_EQ(removed->status, 404);
    EXPECT_TRUE(removed->property_status.empty());
  }
}

TEST(Multistatus, MultigetCalendarDataFromCdataAndFromEscapedTextIsTheSame) {
  const Multistatus answer = read_ok("multiget_cdata.xml");
  ASSERT_EQ(answer.responses.size(), 3u);
  EXPECT_EQ(answer.responses[0].etag, "\"etag-cdata\"");
  EXPECT_EQ(answer.responses[0].calendar_data,
            "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:Buy <milk> & \"eggs\"\nEND:VTODO\n"
            "END:VCALENDAR\n");
  EXPECT_EQ(answer.responses[1].calendar_data,
            "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:Buy <milk> & \"eggs\" ]]> né\nEND:VTODO\n"
            "END:VCALENDAR\n");
  EXPECT_EQ(answer.responses[2].href, "/cal/tasks/gone.ics");
  EXPECT_EQ(answer.responses[2].status, 404);
  EXPECT_FALSE(answer.responses[2].calendar_data.has_value());
}

TEST(Multistatus, AnyPrefixWhiteSpaceAndUnknownElements) {
  const Multistatus answer = read_ok("odd_prefixes.xml");
  EXPECT_EQ(answer.sync_token, "opaque token & more");
  ASSERT_EQ(answer.responses.size(), 3u);
  const DavResponse& first = answer.responses[0];
  EXPECT_EQ(first.href, "/dav/tasks/a%20b%C3%A9.ics");
  EXPECT_EQ(first.etag, "\"etag-1\"");
  EXPECT_EQ(first.status_of(DavProperty::kCalendarData), 404);
  EXPECT_FALSE(first.calendar_data.has_value());
  EXPECT_FALSE(first.status.has_value());
  // One status line naming two members stands for each of them.
  EXPECT_EQ(answer.responses[1].href, "/dav/tasks/one.ics");
  EXPECT_EQ(answer.responses[2].href, "/dav/tasks/two.ics");
  EXPECT_EQ(answer.responses[2].status, 404);
  // The response without an href is left out, with why.
  ASSERT_EQ(answer.problems.size(), 1u);
  EXPECT_THAT(answer.problems[0], HasSubstr("without an href"));
}

TEST(Multistatus, AnUnreadableStatusLineIsNotTakenForSuccess) {
  const auto read = read_multistatus(
      R"(<m:multistatus xmlns:m="DAV:"><m:response><m:href>/a</m:href><m:propstat>)"
      R"(<m:prop><m:getetag>"e"</m:getetag></m:prop><m:status>fine thanks</m:status>)"
      R"(</m:propstat></m:response></m:multistatus>)");
  ASSERT_TRUE(read.is_ok()) << read.message();
  const DavResponse& response = read.value().responses.at(0);
  EXPECT_EQ(response.status_of(DavProperty::kEtag), 0);
  EXPECT_FALSE(response.etag.has_value());
  EXPECT_THAT(response.problems, ElementsAre(HasSubstr("status line")));
}

// One property over the text cap is left out; the rest of the answer, even the same response's
// other properties, is kept.
TEST(Multistatus, APropertyOverTheTextCapIsSkippedAlone) {
  const std::string big(kMaxPropertyTextBytes + 1, 'x');
  const std::string body =
      R"(<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
      R"(<d:response><d:href>/big.ics</d:href><d:propstat><d:prop><d:getetag>"big"</d:getetag>)"
      "<c:calendar-data>" +
      big +
      "</c:calendar-data>"
      R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
      R"(<d:response><d:href>/small.ics</d:href><d:propstat><d:prop><d:getetag>"small"</d:getetag>)"
      R"(<c:calendar-data>BEGIN:VCALENDAR</c:calendar-data>)"
      R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";
  const auto read = read_multistatus(body);
  ASSERT_TRUE(read.is_ok()) << read.message();
  const auto& responses = read.value().responses;
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0].etag, "\"big\"");
  EXPECT_FALSE(responses[0].calendar_data.has_value());
  EXPECT_THAT(responses[0].problems, ElementsAre(HasSubstr("calendar-data longer than")));
  EXPECT_EQ(responses[1].calendar_data, "BEGIN:VCALENDAR");
}

TEST(Multistatus, ARootOtherThanMultistatusIsRefused) {
  const auto read = read_multistatus(read_fixture("error_valid_sync_token.xml"));
  ASSERT_FALSE(read.is_ok());
  EXPECT_EQ(read.message(), "not a multistatus answer");
}

}  // namespace
}  // namespace quillet::sync
