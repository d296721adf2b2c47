/*
 * Tests bind_values, which fills a prepared SQLite statement's placeholders from a JSON array, and
 * RowJsonWriter and append_json_string, which turn a result row into JSON text. The Binding
 * fixture prepares each query on an in-memory database, binds, steps once and renders the first
 * row. Each case therefore reads as SQL plus values in, and one JSON object or one error text out.
 * The later tests drive RowJsonWriter directly over every SQLite storage class and feed
 * append_json_string both good and malformed UTF-8.
 */
#include "store/statement_binding.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "store/row_json.h"

namespace quillet {
namespace {

using nlohmann::json;

class Binding : public ::testing::Test {
 protected:
  // Each test gets its own in-memory database, so no table or data carries over from another test.
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db_); }

  // Binds and returns the first row as JSON, or the binding error text.
  std::string run(const std::string& sql, const json& values) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    std::string out;
    // A binding failure skips the step, so out then holds only the error text. A query that
    // returns no row leaves out empty.
    if (auto bound = bind_values(stmt, values); !bound.is_ok()) {
      out = bound.message();
    } else if (sqlite3_step(stmt) == SQLITE_ROW) {
      RowJsonWriter(stmt).append_row(out);
    }
    sqlite3_finalize(stmt);
    return out;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(Binding, PlaceholdersTakeTheirValues) {
  struct Case {
    const char* sql;
    json values;
    const char* row;
  };
  // In the mixed case SQLite itself numbers the second bare ? as 3, yet c gets "y": bare
  // placeholders take values 1, 2, … in order of appearance, apart from ?2. With only "x", "$2 AS
  // a, $1 AS b" leaves both columns null, because $2 comes first and already lies past the one
  // value, so binding stops before it reaches $1. A surplus value is ignored, and an empty array
  // binds nothing.
  const Case cases[] = {
      {"SELECT $1 AS a, $1 AS b", {"x"}, R"({"a":"x","b":"x"})"},
      {"SELECT $2 AS a, $1 AS b", {"x", "y"}, R"({"a":"y","b":"x"})"},
      {"SELECT ?2 AS a, ?1 AS b", {"x", "y"}, R"({"a":"y","b":"x"})"},
      {"SELECT ? AS a, ? AS b", {"x", "y"}, R"({"a":"x","b":"y"})"},
      // Bare ones count apart from the numbered ones.
      {"SELECT ? AS a, ?2 AS b, ? AS c", {"x", "y"}, R"({"a":"x","b":"y","c":"y"})"},
      {"SELECT $1 AS a", {"x", "unused"}, R"({"a":"x"})"},
      // Binding stops at the first placeholder past the end of the values.
      {"SELECT $1 AS a, $2 AS b", {"x"}, R"({"a":"x","b":null})"},
      {"SELECT $2 AS a, $1 AS b", {"x"}, R"({"a":null,"b":null})"},
      {"SELECT 1 AS a", json::array(), R"({"a":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.sql, c.values), c.row) << c.sql;
}

TEST_F(Binding, JsonValuesBindByTheirType) {
  struct Case {
    json value;
    const char* row;
  };
  // Worked through: 5 comes back with typeof real, so JSON numbers bind as doubles.
  // 9007199254740993 (2^53 + 1) has no exact double and rounds to 2^53 = 9007199254740992.
  // Booleans, arrays and objects bind as text: the words true and false, or the compact dump, as
  // the escaped quotes in the array case show.
  const Case cases[] = {
      {nullptr, R"({"t":"null","v":null})"},
      {"text", R"({"t":"text","v":"text"})"},
      {5, R"({"t":"real","v":5})"},
      {2.5, R"({"t":"real","v":2.5})"},
      {true, R"({"t":"text","v":"true"})"},
      {false, R"({"t":"text","v":"false"})"},
      {json::array({1, "a"}), R"({"t":"text","v":"[1,\"a\"]"})"},
      {json{{"k", 1}}, R"({"t":"text","v":"{\"k\":1}"})"},
      // Past 2^53 a number loses precision on the way in.
      {9007199254740993LL, R"({"t":"real","v":9007199254740992})"},
  };
  for (const auto& c : cases) {
    // The same placeholder appears twice so that typeof reports the storage class the binding
    // chose, next to the value itself.
    EXPECT_EQ(run("SELECT typeof($1) AS t, $1 AS v", json::array({c.value})), c.row)
        << c.value.dump();
  }
}

TEST_F(Binding, UnsupportedNamesFail) {
  // Two values are passed so that each failure comes from the placeholder's name rather than from
  // too few values. :name and @name are refused as formats, $name and $1a as non-integer names,
  // and $0 as below the first number.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT :name",
       "encountered unexpected or invalid data: unsupported SQL parameter format: :name"},
      {"SELECT @name",
       "encountered unexpected or invalid data: unsupported SQL parameter format: @name"},
      {"SELECT $name",
       "encountered unexpected or invalid data: parameters with non-integer names are not "
       "currently supported: name"},
      {"SELECT $1a",
       "encountered unexpected or invalid data: parameters with non-integer names are not "
       "currently supported: 1a"},
      {"SELECT $0", "encountered unexpected or invalid data: parameter numbers start at 1: $0"},
  };
  for (const auto& [sql, error] : cases) EXPECT_EQ(run(sql, {1, 2}), error) << sql;
}

TEST(RowJson, StorageClassesBecomeJson) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // One row holds every storage class plus edge cases: the largest 64-bit integer; text needing
  // JSON escapes, a control byte and non-ASCII; a blob; text that is not valid UTF-8; a real that
  // overflows to infinity; and an empty blob.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT NULL AS n, 9223372036854775807 AS i, -1.25 AS r, 'a\"\\\n\t"
                               "\x01 中' AS t, x'00ff10' AS b, CAST(x'ff41' AS TEXT) AS bad, "
                               "9e999 AS inf, x'' AS empty",
                               -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  std::string out;
  RowJsonWriter(stmt).append_row(out);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(out,
            "{\"n\":null,\"i\":9223372036854775807,\"r\":-1.25,\"t\":\"a\\\"\\\\\\n\\t\\u0001 "
            "中\",\"b\":[0,255,16],\"bad\":null,\"inf\":null,\"empty\":[]}");
  EXPECT_TRUE(json::accept(out));
}

TEST(RowJson, RejectsMalformedUtf8) {
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},
      {"\xe4\xb8\xad", true},       // 中
      {"\xf0\x9f\x8e\x89", true},   // U+1F389
      {"\xe4\xb8", false},          // cut short
      {"\xc0\xaf", false},          // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},              // lone continuation
  };
  for (const auto& [text, valid] : cases) {
    // out starts non-empty so the check below can tell that a rejected string appends nothing to
    // it.
    std::string out = "x";
    EXPECT_EQ(append_json_string(out, text), valid) << text;
    if (!valid) {
      EXPECT_EQ(out, "x");
    }
  }
}

}  // namespace
}  // namespace quillet
