/*
 * Checks parse_json_input on a table of inputs, each expected either to parse or to fail with an
 * exact error text. The cases probe each limit: depth at and one over kMaxJsonDepth, very deep
 * arrays and objects, brackets inside strings, NUL bytes, and truncated or empty text.
 */
#include "base/json_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// Gives depth opening tokens, then as many closing ones: nested(2) is "[[]]", and with "{\"a\":"
// and "}" it nests objects inside each other.
std::string nested(std::size_t depth, const char* open = "[", const char* close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonInput, RefusesWhatWouldCrashOrBeDroppedAndKeepsTheRest) {
  struct Case {
    std::string text;
    const char* error;  // null: parses
  };
  // The NUL cases build std::string with an explicit length, 18 and 11, so the NUL byte and what
  // follows stay in the text.
  const Case cases[] = {
      {R"({"cmd":"x","args":{"values":[1,[2,{"a":null}]]}})", nullptr},
      {nested(kMaxJsonDepth), nullptr},
      {nested(kMaxJsonDepth + 1), "malformed JSON: nested deeper than 64 levels"},
      {nested(65000), "malformed JSON: nested deeper than 64 levels"},
      {"{\"args\":" + nested(65000, "{\"a\":", "}") + "}",
       "malformed JSON: nested deeper than 64 levels"},
      // Brackets inside strings are text, escaped quotes do not end a string.
      {"[\"" + std::string(1000, '[') + "\\\"[[[\"]", nullptr},
      {std::string("{\"id\":1}\0 trailing", 18), "malformed JSON: a NUL byte in the text"},
      {std::string("{\"a\":\"x\0y\"}", 11), "malformed JSON: a NUL byte in the text"},
      {"{\"a\":", "malformed JSON"},
      {"", "malformed JSON"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto value = parse_json_input(c.text, error);
    if (c.error == nullptr) {
      // Only the first 80 characters go into a failure message, since some inputs are tens of
      // thousands of bytes long.
      EXPECT_TRUE(value.has_value()) << c.text.substr(0, 80) << ": " << error;
    } else {
      EXPECT_FALSE(value.has_value()) << c.text.substr(0, 80);
      EXPECT_EQ(error, c.error) << c.text.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace quillet
