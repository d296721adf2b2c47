#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "store/bridge_fixture.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RawDb;

// $1 is bound to done, so the default values [0] select the open tasks.
constexpr const char* kOpen = "SELECT id, content FROM tasks WHERE done = $1 ORDER BY id";

class SelectVersion : public testing::BridgeFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(load(), "ok \"sqlite:todo.db\"");
    for (const char* content : {"a", "b"}) {
      ASSERT_TRUE(exec("INSERT INTO tasks (content, due_date) VALUES ($1, '2026-03-05')", {content})
                      .starts_with("ok "));
    }
  }

  // The reply of a select sent with `version`, as JSON; a failure as its text.
  json versioned(const std::string& version, const std::string& query = kOpen,
                 json values = json::array({0})) {
    const auto reply =
        start(
            "select",
            {{"db", "sqlite:todo.db"}, {"query", query}, {"values", values}, {"version", version}})
            .get();
    // An error comes back as a JSON string, so an is_object check fails visibly and a test can
    // compare it with text.
    return reply.ok ? json::parse(reply.json) : json(reply.error);
  }
};

TEST_F(SelectVersion, AnswersUnchangedOnlyWhileNothingWasCommitted) {
  struct Case {
    const char* between;
    std::function<void()> act;
    // What the second select sends, when not the first one's query and values.
    const char* query = kOpen;
    json values = json::array({0});
    // Defaults to false: only the cases that set it expect the held version to still match.
    bool unchanged = false;
  };
  const Case cases[] = {
      {"nothing", [] {}, kOpen, {0}, true},
      {"a read", [this] { select("SELECT * FROM tasks"); }, kOpen, {0}, true},
      {"a write the database refused",
       [this] {
         // Id 1 already exists, so this insert is refused and nothing is committed.
         EXPECT_TRUE(exec("INSERT INTO tasks (id, content, due_date) VALUES (1, 'x', 'd')")
                         .starts_with("error "));
       },
       kOpen,
       {0},
       true},
      {"a write through the bridge",
       [this] { exec("UPDATE tasks SET content = 'A' WHERE id = 1"); }},
      {"a write to another table",
       [this] { exec("INSERT INTO settings (key, value) VALUES ('k', 'v')"); }},
      {"a write by another connection",
       [this] { RawDb(file()).exec("UPDATE tasks SET content = 'B' WHERE id = 2"); }},
      {"a write by another process",
       [this] {
         const std::string command = "sqlite3 '" + file().string() +
                                     "' \"INSERT INTO tasks (content, due_date) VALUES ('c', "
                                     "'2026-03-05')\"";
         // The sqlite3 command-line shell writes from a separate process, outside this program's
         // connections.
         ASSERT_EQ(std::system(command.c_str()), 0);
       }},
      {"the database closed and loaded again",
       [this] {
         EXPECT_EQ(call("close", {{"db", "sqlite:todo.db"}}), "ok true");
         EXPECT_EQ(load(), "ok \"sqlite:todo.db\"");
       }},
      {"nothing, but other values", [] {}, kOpen, {1}},
      {"nothing, but another query", [] {}, "SELECT id, content FROM tasks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    const json first = versioned("");
    ASSERT_TRUE(first.is_object()) << first;
    // substr(3) drops the leading "ok " of the bridge's text reply.
    ASSERT_EQ(first["rows"], json::parse(select(kOpen, {0}).substr(3)));
    const std::string held = first["version"];
    c.act();
    // The second select carries the held version, together with the case's own query and values.
    const json second = versioned(held, c.query, c.values);
    ASSERT_TRUE(second.is_object()) << second;
    if (c.unchanged) {
      EXPECT_EQ(second, json({{"version", held}, {"unchanged", true}}));
    } else {
      // The rows as a plain select reads them now, with a version of their own.
      EXPECT_EQ(second["rows"], json::parse(select(c.query, c.values).substr(3)));
      EXPECT_NE(second["version"], held);
      EXPECT_FALSE(second.contains("unchanged"));
      // And that version holds in turn while nothing changes.
      EXPECT_EQ(versioned(second["version"], c.query, c.values).value("unchanged", false), true);
    }
  }
}

TEST_F(SelectVersion, TheArgumentIsCheckedAndWithoutItTheAnswerIsTheRows) {
  const std::string rows = select(kOpen, {0});
  ASSERT_TRUE(rows.starts_with("ok [{")) << rows;
  struct Case {
    json version;
    std::string expected;  // "rows": versioned rows; else the whole reply
  };
  // A null version gives the plain reply of rows. Any string up to 128 characters, even one never
  // issued, gives rows with a version. A string of 129 characters, or any value that is not a
  // string, is refused.
  const Case cases[] = {
      {nullptr, rows},
      {"", "rows"},
      {"not a version of ours", "rows"},
      {std::string(128, '0'), "rows"},
      {std::string(129, '0'), "error select: argument \"version\" is too long"},
      {7, "error select: argument \"version\" must be a string"},
      {json::array({"x"}), "error select: argument \"version\" must be a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version.dump());
    const std::string reply =
        call("select",
             {{"db", "sqlite:todo.db"}, {"query", kOpen}, {"values", {0}}, {"version", c.version}});
    // A reply that is not versioned rows must match the expected text exactly.
    if (c.expected != "rows") {
      EXPECT_EQ(reply, c.expected);
      continue;
    }
    // A versioned answer is an object whose rows equal those of the plain select.
    ASSERT_TRUE(reply.starts_with("ok {")) << reply;
    EXPECT_EQ(json::parse(reply.substr(3))["rows"], json::parse(rows.substr(3)));
  }
  // Other operations do not look at it.
  EXPECT_TRUE(call("execute", {{"db", "sqlite:todo.db"},
                               {"query", "UPDATE tasks SET urgent = 0 WHERE id = 99"},
                               {"values", json::array()},
                               {"version", 7}})
                  .starts_with("ok [0,"));
}

TEST_F(SelectVersion, AFileReplacedSinceIsNeverUnchanged) {
  const std::string held = versioned("")["version"];
  const fs::path other = temp.path() / "other.db";
  // Copying the file and renaming the copy over it puts a different file at the same path with the
  // same content, so only the file's identity has changed.
  fs::copy_file(file(), other);
  fs::rename(other, file());
  // versioned() turns the error reply into a JSON string, which is compared here with the expected
  // text.
  EXPECT_EQ(versioned(held),
            "the file of database sqlite:todo.db was deleted or replaced while open; load it again "
            "to start a new file");
}

}  // namespace
}  // namespace quillet
