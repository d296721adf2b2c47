/*
 * Tests the iCalendar content-line layer — split_content_lines, value_of, find_master_todo and
 * structure_fault — on inline text and on fixture files.
 */
#include "sync/content_lines.h"
#include "sync/sync_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::sync {
namespace {

using testing::fixture;

TEST(ContentLines, UnfoldsButKeepsTheServersFolding) {
  // A CR LF or a bare LF ends a line. A break followed by one space or tab is a fold: the break
  // and that single character are dropped. So the folded "  two" keeps one of its two spaces, and
  // the tab before three vanishes entirely.
  const auto lines =
      split_content_lines("SUMMARY;X-A=\"b:c\":one\r\n  two\r\n\tthree\nDESCRIPTION:x\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].raw, "SUMMARY;X-A=\"b:c\":one\r\n  two\r\n\tthree");
  EXPECT_EQ(lines[0].unfolded, "SUMMARY;X-A=\"b:c\":one twothree");
  EXPECT_EQ(lines[0].name, "SUMMARY");
  // The colon inside the quoted parameter does not start the value; the value begins after the
  // first unquoted colon.
  EXPECT_EQ(value_of(lines[0].unfolded), "one twothree");
  EXPECT_EQ(lines[1].name, "DESCRIPTION");
}

// The master is the VTODO without RECURRENCE-ID; its alarm's lines are not its own.
TEST(ContentLines, FindsTheMasterTodoAndItsOwnLines) {
  const auto lines = split_content_lines(fixture("other_app.ics"));
  const auto todo = find_master_todo(lines);
  ASSERT_TRUE(todo);
  EXPECT_EQ(lines[todo->begin].unfolded, "BEGIN:VTODO");
  EXPECT_EQ(lines[todo->end].unfolded, "END:VTODO");
  for (std::size_t i : todo->own) EXPECT_NE(lines[i].name, "RECURRENCE-ID");

  const auto rich = split_content_lines(fixture("rich.ics"));
  const auto rich_todo = find_master_todo(rich);
  ASSERT_TRUE(rich_todo);
  for (std::size_t i : rich_todo->own) EXPECT_NE(rich[i].name, "ACTION");
}

TEST(ContentLines, TellsWhatItCannotEditOrParse) {
  const std::string plain = fixture("plain.ics");
  const std::string two = plain.substr(0, plain.rfind("END:VCALENDAR")) +
                          "BEGIN:VTODO\r\nUID:x\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
  // Two VTODOs without RECURRENCE-ID leave no single master, and a control byte in a property name
  // also yields no master.
  EXPECT_FALSE(find_master_todo(split_content_lines(two)));
  EXPECT_FALSE(find_master_todo(split_content_lines(testing::with_line(plain, "DUE\x01:x"))));

  const struct {
    std::string text;
    std::optional<std::string> fault;
  } cases[] = {
      {plain, std::nullopt},
      {plain + "END:VCALENDAR\r\n", "日历数据的结构有误"},
      {"BEGIN:VCALENDAR\r\nEND:VTODO\r\n", "日历数据的结构有误"},
      {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VTODO\r\n", "日历数据不完整"},
  };
  // A stray or unmatched END gives the first message, a component still open at the end of the
  // text gives the second, and well-formed input gives no fault.
  for (const auto& c : cases) EXPECT_EQ(structure_fault(split_content_lines(c.text)), c.fault);
}

}  // namespace
}  // namespace quillet::sync
