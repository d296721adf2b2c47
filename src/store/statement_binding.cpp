/*
 * Binds a JSON array of values to a prepared SQLite statement's parameters by turning each
 * parameter's name into a 1-based position in the array. Numbered names ("?N", "$N") pick their
 * value directly, and anonymous placeholders count up on their own. Any other form is refused with
 * an error, after the parameters before it have been bound.
 */
#include "store/statement_binding.h"

#include "store/sqlite_connection.h"

#include <charconv>
#include <string>
#include <string_view>

namespace quillet {
namespace {

constexpr const char* kInvalid = "encountered unexpected or invalid data: ";

// Empty text is no number, so a bare "$" is refused as a non-integer name.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Value numbers beyond any real array map to SIZE_MAX, which is past the end by construction.
std::size_t parse_number(std::string_view digits) {
  std::size_t n = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() ? n : SIZE_MAX;
}

// Every number, integers included, is bound as a double, so 3 is stored as 3.0; arrays, objects
// and booleans go in as their JSON text. SQLITE_TRANSIENT makes SQLite copy the bytes, which the
// default case needs because `text` is gone when the function returns.
int bind_one(sqlite3_stmt* stmt, int index, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return sqlite3_bind_null(stmt, index);
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return sqlite3_bind_double(stmt, index, value.get<double>());
    default: {
      const std::string text = value.dump();
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
  }
}

}  // namespace

Outcome bind_values(sqlite3_stmt* stmt, const nlohmann::json& values) {
  const int count = sqlite3_bind_parameter_count(stmt);
  // Anonymous placeholders are counted apart from numbered ones, so in "? $1 ?" the two bare ones
  // take values 1 and 2 while "$1" also takes value 1.
  std::size_t bare = 0;
  for (int index = 1; index <= count; ++index) {
    const char* raw = sqlite3_bind_parameter_name(stmt, index);
    std::size_t number;
    if (raw == nullptr) {
      number = ++bare;
    } else {
      const std::string_view name(raw);
      if (name.starts_with('?')) {
        number = parse_number(name.substr(1));
      } else if (name.starts_with('$')) {
        const auto rest = name.substr(1);
        if (!all_digits(rest)) {
          return Outcome::error(std::string(kInvalid) +
                                "parameters with non-integer names are not currently supported: " +
                                std::string(rest));
        }
        number = parse_number(rest);
        if (number == 0) {
          // Values count from 1; "$0" would silently bind nothing.
          return Outcome::error(std::string(kInvalid) +
                                "parameter numbers start at 1: " + std::string(name));
        }
      } else {
        return Outcome::error(std::string(kInvalid) +
                              "unsupported SQL parameter format: " + std::string(name));
      }
    }
    // Binding stops at the first parameter past the array's end instead of skipping it: with two
    // values, "$3, $1" binds nothing at all.
    if (number > values.size()) break;
    // The value is found at number - 1 because names count from 1; a failed bind is reported with
    // the connection's own error text.
    if (bind_one(stmt, index, values[number - 1]) != SQLITE_OK) {
      return Outcome::error(database_error(sqlite3_db_handle(stmt)));
    }
  }
  return Outcome::ok();
}

}  // namespace quillet
