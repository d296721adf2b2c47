/*
 * Tests read_dav_error, which parses a WebDAV error body into its conditions, each with a
 * namespace and a name, and reports whether the DAV: valid-sync-token precondition is among them.
 */
#include "sync/dav_error.h"

#include <gtest/gtest.h>

#include "sync/dav_names.h"
#include "sync/fixture_file.h"

namespace quillet::sync {
namespace {

TEST(DavError, ValidSyncTokenPreconditionIsRecognised) {
  const auto read = read_dav_error(fixtures::read_fixture("error_valid_sync_token.xml"));
  ASSERT_TRUE(read.is_ok()) << read.message();
  EXPECT_TRUE(read.value().invalid_sync_token());
  EXPECT_TRUE(read.value().has(kDavNamespace, "valid-sync-token"));
}

TEST(DavError, OtherConditionsAreKeptButAreNotTheTokenOne) {
  // valid-sync-token has no prefix here and no default namespace is declared, so it sits in no
  // namespace. It is still kept as a condition, which makes two.
  const auto read =
      read_dav_error(R"(<x:error xmlns:x="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">)"
                     R"(<c:no-uid-conflict><x:href>/cal/other.ics</x:href></c:no-uid-conflict>)"
                     R"(<valid-sync-token/></x:error>)");
  ASSERT_TRUE(read.is_ok()) << read.message();
  EXPECT_TRUE(read.value().has(kCalDavNamespace, "no-uid-conflict"));
  // Not in DAV:, so not the sync-token precondition.
  EXPECT_FALSE(read.value().invalid_sync_token());
  EXPECT_EQ(read.value().conditions.size(), 2u);
}

TEST(DavError, AMultistatusIsNotAnErrorBody) {
  // A multistatus response has a different root element, so it is refused with a fixed message.
  const auto read = read_dav_error(fixtures::read_fixture("principal_radicale.xml"));
  ASSERT_FALSE(read.is_ok());
  EXPECT_EQ(read.message(), "not a WebDAV error body");
}

}  // namespace
}  // namespace quillet::sync
