/*
 * Tests the builders of WebDAV and CalDAV request bodies by parsing their output with XPathBody
 * and querying it by path. Each builder produces a DavBody holding the XML text and its content
 * type. Builders that take user or server text return a Result, so they can refuse input that XML
 * cannot carry. The parameterised suite checks each fixed PROPFIND and REPORT body for its root
 * and for every property the sync relies on. The plain tests round-trip tokens, hrefs, names and
 * colours, kHostile included, through escaping and back.
 */
#include "sync/dav_bodies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "sync/xpath_body.h"

namespace quillet::sync {
namespace {

using fixtures::XPathBody;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Quotes, markup characters, an entity-looking text, a CDATA end and non-ASCII.
const std::string kHostile = R"(Tâches "<b>" & 'x' &amp; ]]> 日本)";

// On failure the error is recorded and empty text is returned. Every success must also carry the
// UTF-8 XML content type.
std::string ok(Result<DavBody> body) {
  EXPECT_TRUE(body.is_ok()) << body.message();
  if (!body.is_ok()) return {};
  EXPECT_EQ(body.value().content_type, "application/xml; charset=utf-8");
  return body.value().xml;
}

// Each fixed body: the root it must have and the properties it asks for, by namespace.
struct PropfindCase {
  const char* name;
  std::function<DavBody()> body;
  const char* root;
  std::vector<std::string> asked;
};

// gtest uses PrintTo to describe a parameter in failure output, so a failing case shows by its
// name.
void PrintTo(const PropfindCase& c, std::ostream* out) {
  *out << c.name;
}

class FixedBodies : public ::testing::TestWithParam<PropfindCase> {};

TEST_P(FixedBodies, AskForWhatTheSyncReads) {
  const auto& c = GetParam();
  const DavBody made = c.body();
  EXPECT_EQ(made.content_type, "application/xml; charset=utf-8");
  const std::string& body = made.xml;
  EXPECT_TRUE(body.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << body;
  const XPathBody xml(body);
  ASSERT_TRUE(xml.parsed()) << body;
  // Exactly one element must match the root path, so a misspelt root or namespace fails here.
  EXPECT_EQ(xml.values(c.root).size(), 1u) << body;
  std::vector<std::string> asked;
  // Only properties found exactly once are collected, and then the whole list is compared. A
  // failure thus shows which properties are missing or repeated.
  for (const std::string& property : c.asked) {
    if (xml.values(property.c_str()).size() == 1) asked.push_back(property);
  }
  EXPECT_EQ(asked, c.asked) << body;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FixedBodies,
    ::testing::Values(PropfindCase{"CurrentUserPrincipal",
                                   current_user_principal_propfind,
                                   "/d:propfind",
                                   {"/d:propfind/d:prop/d:current-user-principal"}},
                      PropfindCase{"CalendarHomeSet",
                                   calendar_home_set_propfind,
                                   "/d:propfind",
                                   {"/d:propfind/d:prop/c:calendar-home-set"}},
                      PropfindCase{
                          "CalendarList",
                          calendar_list_propfind,
                          "/d:propfind",
                          {"/d:propfind/d:prop/d:resourcetype", "/d:propfind/d:prop/d:displayname",
                           "/d:propfind/d:prop/a:calendar-color", "/d:propfind/d:prop/cs:getctag",
                           "/d:propfind/d:prop/d:sync-token",
                           "/d:propfind/d:prop/c:supported-calendar-component-set"}},
                      PropfindCase{"TodoEtags",
                                   todo_etags_query,
                                   "/c:calendar-query",
                                   {"/c:calendar-query/d:prop/d:getetag",
                                    "/c:calendar-query/c:filter/c:comp-filter[@name='VCALENDAR']"
                                    "/c:comp-filter[@name='VTODO']"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DavBodies, SyncCollectionCarriesTheTokenAsOpaqueText) {
  // The token is carried as text whatever it holds. An empty token, a URL, a plain word, and
  // kHostile's markup and entity-like text must each come back byte for byte.
  for (const std::string& token : {std::string(), std::string("http://radicale.org/ns/sync/e3b0"),
                                   std::string("159dd8ff"), kHostile}) {
    SCOPED_TRACE(token);
    const XPathBody xml(ok(sync_collection_report(token)));
    ASSERT_TRUE(xml.parsed());
    EXPECT_THAT(xml.values("/d:sync-collection/d:sync-token"), ElementsAre(token));
    EXPECT_THAT(xml.values("/d:sync-collection/d:sync-level"), ElementsAre("1"));
    EXPECT_EQ(xml.values("/d:sync-collection/d:prop/d:getetag").size(), 1u);
  }
}

TEST(DavBodies, MultigetNamesEveryHrefAndAsksForDataAndEtag) {
  // hrefs are copied as given, neither decoded nor re-encoded, and keep their order. The raw < and
  // & must be escaped in the XML and come back unescaped from the parser.
  const XPathBody xml(
      ok(calendar_multiget({"/cal/a%20b.ics", "/cal/<odd>&.ics", "/cal/日本.ics"})));
  ASSERT_TRUE(xml.parsed());
  EXPECT_THAT(xml.values("/c:calendar-multiget/d:href"),
              ElementsAre("/cal/a%20b.ics", "/cal/<odd>&.ics", "/cal/日本.ics"));
  EXPECT_EQ(xml.values("/c:calendar-multiget/d:prop/d:getetag").size(), 1u);
  EXPECT_EQ(xml.values("/c:calendar-multiget/d:prop/c:calendar-data").size(), 1u);
  // An empty list is refused rather than building a multiget that names no resource.
  EXPECT_FALSE(calendar_multiget({}).is_ok());
}

TEST(DavBodies, MakeCalendarIsForTasksWithEscapedNameAndColour) {
  // The colour is passed through exactly as given, with its eight hex digits.
  const XPathBody xml(ok(make_calendar_body({kHostile, "#ff0000ff"})));
  ASSERT_TRUE(xml.parsed());
  EXPECT_THAT(xml.values("/c:mkcalendar/d:set/d:prop/d:displayname"), ElementsAre(kHostile));
  EXPECT_THAT(xml.values("/c:mkcalendar/d:set/d:prop/a:calendar-color"), ElementsAre("#ff0000ff"));
  EXPECT_THAT(
      xml.values("/c:mkcalendar/d:set/d:prop/c:supported-calendar-component-set/c:comp/@name"),
      ElementsAre("VTODO"));
  // Without a colour the server chooses one.
  const XPathBody plain(ok(make_calendar_body({"Tasks", std::nullopt})));
  // With std::nullopt no calendar-color element appears anywhere in the body, not even an empty
  // one.
  EXPECT_THAT(plain.values("//a:calendar-color"), IsEmpty());
}

TEST(DavBodies, ChangeCalendarSetsOnlyWhatIsGiven) {
  const XPathBody both(ok(change_calendar_body({kHostile, "#00ff00"})));
  EXPECT_THAT(both.values("/d:propertyupdate/d:set/d:prop/d:displayname"), ElementsAre(kHostile));
  EXPECT_THAT(both.values("/d:propertyupdate/d:set/d:prop/a:calendar-color"),
              ElementsAre("#00ff00"));
  const XPathBody colour_only(ok(change_calendar_body({std::nullopt, "#00ff00"})));
  EXPECT_THAT(colour_only.values("//d:displayname"), IsEmpty());
  EXPECT_THAT(colour_only.values("//a:calendar-color"), ElementsAre("#00ff00"));
  // Leaving out both the name and the colour is an error, so an update body that sets nothing is
  // never built.
  const auto nothing = change_calendar_body({});
  ASSERT_FALSE(nothing.is_ok());
  EXPECT_THAT(nothing.message(), HasSubstr("nothing to change"));
}

// Text XML cannot carry is refused, never sent broken or cut short.
TEST(DavBodies, TextXmlCannotCarryIsRefused) {
  // These are four kinds of text that cannot be sent: a control character XML 1.0 forbids even as
  // a reference; an embedded NUL, kept in the string by the length 9; bytes that are not UTF-8;
  // and a UTF-8 sequence cut short. Each builder that takes text must refuse every one.
  for (const std::string& text : {std::string("bell\a"), std::string("nul\0after", 9),
                                  std::string("bad \xff\xfe utf-8"), std::string("cut \xe6\x97")}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(make_calendar_body({text, std::nullopt}).is_ok());
    EXPECT_FALSE(sync_collection_report(text).is_ok());
    EXPECT_FALSE(calendar_multiget({text}).is_ok());
  }
}

TEST(DavBodies, LineBreaksInANameSurviveTheTrip) {
  // An XML parser turns a raw CR LF into LF, so the CR survives only if the builder writes it as a
  // character reference. The tab and the LF must also come back unchanged.
  const XPathBody xml(ok(change_calendar_body({"two\r\nlines\ttab", std::nullopt})));
  EXPECT_THAT(xml.values("//d:displayname"), ElementsAre("two\r\nlines\ttab"));
}

}  // namespace
}  // namespace quillet::sync
