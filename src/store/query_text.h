#pragma once

#include <string_view>

namespace quillet {

// True when `text` holds nothing that SQLite would run: only white space, comments and
// semicolons.
bool holds_no_statement(std::string_view text);

}  // namespace quillet
