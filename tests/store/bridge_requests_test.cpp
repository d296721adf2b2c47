/*
 * Tests BridgeRequests, which takes one JSON request per line, runs it on a DatabaseBridge and
 * writes one JSON reply line carrying the request's id. The fixture's writer records each line
 * under a mutex and uses an atomic counter to note whether two writes ever overlapped. replies
 * parses the recorded lines and checks that each is exactly one newline-terminated line.
 * only_reply sends one line, waits until idle and expects a single reply.
 */
#include "bridge_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "fakes/fake_user_dirs.h"
#include "store/store_fixture.h"

namespace quillet {
namespace {

using nlohmann::json;

class Requests : public ::testing::Test {
 protected:
  Requests() { migrations.add("sqlite:todo.db", builtin_migrations()); }

  // Every reply so far, parsed; each must be one whole line.
  std::vector<json> replies() {
    std::lock_guard lock(mutex);
    std::vector<json> out;
    for (const auto& line : lines) {
      EXPECT_TRUE(line.ends_with('\n')) << line;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
      out.push_back(json::parse(line));
    }
    return out;
  }
  json only_reply(std::string_view line) {
    // Cleared outside the lock: the previous request was waited on until idle, so no reply is
    // still being written.
    lines.clear();
    requests.handle(line);
    requests.wait_until_idle();
    auto got = replies();
    EXPECT_EQ(got.size(), 1u) << line.substr(0, 200);
    // Returns a null json when no reply came, so the caller's comparison fails instead of reading
    // front() of an empty vector.
    return got.empty() ? json() : got.front();
  }
  static json failure(json id, const std::string& error) {
    return {{"id", id}, {"ok", false}, {"error", error}};
  }

  testing::TempDir temp;
  testing::FakeUserDirs dirs{temp.path()};
  MigrationRegistry migrations;
  DatabaseBridge bridge{migrations, DataFolder(dirs, "com.quillhaus.app"), 4};
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<int> writing{0};
  std::atomic<bool> overlapped{false};
  BridgeRequests requests{bridge, [this](std::string_view line) {
                            // fetch_add returns the count from before this writer; a non-zero
                            // count means another write was still inside, which could interleave
                            // two replies.
                            if (writing.fetch_add(1) != 0) overlapped = true;
                            {
                              std::lock_guard lock(mutex);
                              lines.emplace_back(line);
                            }
                            writing.fetch_sub(1);
                          }};
};

TEST_F(Requests, ARequestIsAnsweredWithItsId) {
  EXPECT_EQ(only_reply(R"({"id": "a", "op": "load", "args": {"db": "sqlite:todo.db"}})"),
            (json{{"id", "a"}, {"ok", true}, {"value", "sqlite:todo.db"}}));
  EXPECT_EQ(only_reply(R"({"id": [1, {"x": null}], "op": "select", "args": {"db": "sqlite:todo.db",
                "query": "SELECT count(*) AS n FROM tasks", "values": []}})"),
            (json{{"id", {1, {{"x", nullptr}}}}, {"ok", true}, {"value", {{{"n", 0}}}}}));
  // A request without an id is answered with a null id, and close needs no args.
  EXPECT_EQ(only_reply(R"({"op": "close"})"),
            (json{{"id", nullptr}, {"ok", true}, {"value", true}}));
}

TEST_F(Requests, MalformedLinesGetAnErrorAndNothingRuns) {
  // 65000 opening brackets followed by as many closing ones: well-formed, but far deeper than the
  // 64 levels the error names.
  const std::string deep = std::string(65000, '[') + std::string(65000, ']');
  const std::string load = R"({"id":1,"op":"load","args":{"db":"sqlite:todo.db"}})";
  const std::pair<std::string, json> cases[] = {
      {"not json", failure(nullptr, "malformed request: malformed JSON")},
      {"[1, 2]", failure(nullptr, "malformed request: expected a JSON object")},
      {deep, failure(nullptr, "malformed request: malformed JSON: nested deeper than 64 levels")},
      {R"({"id":1,"op":"load","args":)" + deep + "}",
       failure(nullptr, "malformed request: malformed JSON: nested deeper than 64 levels")},
      // The part after a NUL byte must not vanish unread, leaving a request that looks whole.
      {load + std::string(1, '\0') + "trailing",
       failure(nullptr, "malformed request: malformed JSON: a NUL byte in the text")},
      {std::string(R"({"id":1,"op":"lo)") + '\0' + R"(ad","args":{"db":"sqlite:todo.db"}})",
       failure(nullptr, "malformed request: malformed JSON: a NUL byte in the text")},
      {R"({"id": 2})", failure(2, "malformed request: \"op\" must be a string")},
      {R"({"id": 3, "op": 5})", failure(3, "malformed request: \"op\" must be a string")},
      {R"({"id": 4, "op": "drop"})", failure(4, "unknown operation: drop")},
      {R"({"id": 5, "op": "load", "args": {"db": "sqlite:todo.db", "options": {"autoCreate": 1}}})",
       failure(5, "load: option \"autoCreate\" must be a boolean")},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(only_reply(line), expected) << line.substr(0, 80);
  }
  // None of the rejected lines, including the load that was cut by a NUL byte, got far enough to
  // create the database file.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "com.quillhaus.app" / "todo.db"));
}

TEST_F(Requests, BlankLinesAreSkipped) {
  // Empty, space-only and tab-and-CR lines produce no reply at all, not even an error.
  for (const char* line : {"", "  ", "\t\r"}) requests.handle(line);
  requests.wait_until_idle();
  EXPECT_TRUE(replies().empty());
}

TEST_F(Requests, ConcurrentRepliesAreWholeLinesAndIdleMeansAllAnswered) {
  // Loads first so the database is open before the 200 inserts are sent together.
  ASSERT_TRUE(only_reply(R"({"id": 0, "op": "load", "args": {"db": "sqlite:todo.db"}})")["ok"]);
  lines.clear();
  const int count = 200;
  for (int i = 1; i <= count; ++i) {
    requests.handle(json{{"id", i},
                         {"op", "execute"},
                         {"args",
                          {{"db", "sqlite:todo.db"},
                           {"query", "INSERT INTO settings (key, value) VALUES ($1, $1)"},
                           {"values", {std::to_string(i)}}}}}
                        .dump());
  }
  requests.wait_until_idle();
  const auto got = replies();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
  // Index 0 stays unused because the ids run from 1 to 200. Counting the true entries from 1
  // checks that every id was answered: if id 7 were answered twice and 8 never, the size would
  // still be 200 but the count would be 199.
  std::vector<bool> seen(count + 1);
  for (const auto& reply : got) {
    EXPECT_TRUE(reply["ok"].get<bool>()) << reply;
    seen[reply["id"].get<int>()] = true;
  }
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), count);
  // No two replies were ever written at the same time, so whole lines were never interleaved.
  EXPECT_FALSE(overlapped);
}

}  // namespace
}  // namespace quillet
