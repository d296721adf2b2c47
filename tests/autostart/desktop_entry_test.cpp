/*
 * Tests the desktop entry text used for autostart, in both directions. desktop_exec_value quotes
 * and escapes the executable and its arguments for the Exec key, and autostart_desktop_file writes
 * the whole file or returns an error message. desktop_entry_approved parses a file and reports
 * whether autostart is on, or says why the text is not an application entry. Results come back
 * with is_ok, value and message.
 */
#include "autostart/desktop_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

using ::testing::HasSubstr;

TEST(AutostartDesktopEntry, ExecQuotesWhatTheDesktopEntryRulesRequire) {
  struct Row {
    std::string path;
    std::vector<std::string> args;
    std::string exec;  // as it stands in the file
  };
  // A bare value is kept only when no quoting is needed. A space, an apostrophe, a tab, a newline
  // or a shell special character forces double quotes; '%' is doubled whether quoted or not. '=',
  // ',', '+' and '@' leave the value bare, and non-ASCII UTF-8 passes through unchanged.
  const Row rows[] = {
      {"/usr/bin/quillet", {}, "/usr/bin/quillet"},
      {"/opt/my apps/quillet", {}, R"("/opt/my apps/quillet")"},
      {"/opt/50%/quillet", {}, "/opt/50%%/quillet"},
      {"/opt/50% off/quillet", {}, R"("/opt/50%% off/quillet")"},
      {"/opt/it's/quillet", {}, R"("/opt/it's/quillet")"},
      // Inside quotes ", `, $ and \ take a backslash, and every backslash is then doubled
      // because Exec is a string value.
      {"/opt/a\"b/quillet", {}, R"("/opt/a\\"b/quillet")"},
      {"/opt/a$b/quillet", {}, R"("/opt/a\\$b/quillet")"},
      {"/opt/a`b/quillet", {}, R"("/opt/a\\`b/quillet")"},
      {"/opt/back\\slash/quillet", {}, R"("/opt/back\\\\slash/quillet")"},
      {"/opt/tab\there/quillet", {}, R"("/opt/tab\there/quillet")"},
      {"/opt/line\nbreak/quillet", {}, R"("/opt/line\nbreak/quillet")"},
      {"/opt/~me/a&b;c|d<e>f*g?h#i(j)/quillet", {}, R"("/opt/~me/a&b;c|d<e>f*g?h#i(j)/quillet")"},
      {"/opt/k=v,x+y@z/quillet", {}, "/opt/k=v,x+y@z/quillet"},
      {"/opt/\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8 \xE2\x9C\x8E/quillet",
       {},
       "\"/opt/\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8 \xE2\x9C\x8E/quillet\""},
      {"/usr/bin/quillet",
       {"--flag", "two words", ""},
       R"(/usr/bin/quillet --flag "two words" "")"},
  };
  for (const auto& row : rows) {
    // Each argument is quoted by the same rules as the path, so "two words" gains quotes and an
    // empty argument becomes a pair of quotes.
    const auto exec = desktop_exec_value({"quillet", row.path, row.args});
    ASSERT_TRUE(exec.is_ok()) << row.path << ": " << exec.message();
    EXPECT_EQ(exec.value(), row.exec) << row.path;
  }
}

TEST(AutostartDesktopEntry, TextThatCannotBeWritten) {
  // A tab or a newline can be escaped inside quotes, but a control character such as a bell, or
  // bytes that are not UTF-8 in the path or an argument, are refused with these exact messages.
  const std::pair<AutostartEntry, const char*> rows[] = {
      {{"quillet", "/opt/bad\xff/quillet", {}}, "the executable path is not valid UTF-8"},
      {{"quillet", "/opt/bell\x07/quillet", {}}, "the executable path holds a control character"},
      {{"quillet", "/usr/bin/quillet", {"\xc0\xaf"}}, "a start-up argument is not valid UTF-8"},
  };
  for (const auto& [entry, error] : rows) {
    const auto text = autostart_desktop_file(entry);
    ASSERT_FALSE(text.is_ok()) << error;
    EXPECT_EQ(text.message(), error);
  }
}

TEST(AutostartDesktopEntry, WrittenFileIsAnApprovedApplicationEntry) {
  const auto text = autostart_desktop_file({"quillet", "/opt/my apps/quillet", {}});
  ASSERT_TRUE(text.is_ok()) << text.message();
  // Name and Icon come from the entry's name, and Exec uses the same quoting as
  // desktop_exec_value. The written file must also read back as switched on.
  EXPECT_EQ(text.value(),
            "[Desktop Entry]\nType=Application\nName=quillet\nExec=\"/opt/my apps/quillet\"\n"
            "Icon=quillet\n");
  const auto approved = desktop_entry_approved(text.value());
  ASSERT_TRUE(approved.is_ok()) << approved.message();
  EXPECT_TRUE(approved.value());
}

TEST(AutostartDesktopEntry, ReadingTheSwitch) {
  const std::string head = "[Desktop Entry]\nType=Application\nExec=/usr/bin/quillet\n";
  // A file with neither switch is on. Hidden set to true or 1 turns it off, and so does
  // X-GNOME-Autostart-enabled set to false or 0. Spaces around '=' and the value are ignored, and
  // either switch alone is enough to turn it off.
  const std::pair<std::string, bool> rows[] = {
      {head, true},
      {head + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {head + "Hidden=true\n", false},
      {head + "Hidden=1\n", false},
      {head + "X-GNOME-Autostart-enabled=false\n", false},
      {head + "X-GNOME-Autostart-enabled = 0 \n", false},
      {head + "Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
      // Comments, blank lines, CRLF, localized keys and keys of other groups are not the switch.
      {"# written by hand\r\n\r\n[Desktop Entry]\r\nType=Application\r\nName[de]=Q\r\n"
       "\r\n[Desktop Action x]\r\nHidden=true\r\n",
       true},
      {head + "Hidden[de]=true\n", true},
  };
  for (const auto& [text, approved] : rows) {
    const auto result = desktop_entry_approved(text);
    ASSERT_TRUE(result.is_ok()) << text << ": " << result.message();
    EXPECT_EQ(result.value(), approved) << text;
  }
}

TEST(AutostartDesktopEntry, WhatIsNoApplicationEntry) {
  // Line numbers in the messages count from 1. Only "true", "false", "1" and "0" are accepted as
  // switch values, so "yes" and a capitalised "True" are errors rather than being read as on.
  const std::pair<std::string, const char*> rows[] = {
      {"", "no [Desktop Entry] group"},
      {"# only a comment\n", "no [Desktop Entry] group"},
      {"\x7f"
       "ELF\xff\xfe",
       "not UTF-8 text"},
      {"Type=Application\n[Desktop Entry]\n", "line 1: a key before the first group"},
      {"[Other]\n[Desktop Entry]\nType=Application\n",
       "line 1: the first group is [Other], not [Desktop Entry]"},
      {"[Desktop Entry\nType=Application\n", "line 1: unclosed group header"},
      {"[Desktop Entry]\nType Application\n",
       "line 2: neither a group header nor a key=value line"},
      {"[Desktop Entry]\nTy_pe=Application\n", "line 2: \"Ty_pe\" is not a key name"},
      {"[Desktop Entry]\nName=q\n", "no Type key"},
      {"[Desktop Entry]\nType=Link\n", "Type is \"Link\", not \"Application\""},
      {"[Desktop Entry]\nType=Application\nHidden=yes\n", "Hidden is \"yes\", not true or false"},
      {"[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=True\n",
       "X-GNOME-Autostart-enabled is \"True\", not true or false"},
  };
  for (const auto& [text, error] : rows) {
    const auto result = desktop_entry_approved(text);
    ASSERT_FALSE(result.is_ok()) << text;
    EXPECT_EQ(result.message(), error) << text;
  }
}

}  // namespace
}  // namespace quillet
