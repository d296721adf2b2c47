/*
 * Turns SQLite result rows into JSON text: append_json_string escapes text and checks non-ASCII
 * bytes as UTF-8, and RowJsonWriter escapes each column name once in its constructor, then appends
 * one object per current row by reading the statement's column types.
 */
#include "store/row_json.h"

#include <array>
#include <charconv>
#include <cmath>

#include "text/unicode.h"

namespace quillet {
namespace {

template <typename T>
void append_number(std::string& out, T value) {
  // 32 bytes fit the longest int64 text and the shortest round-trip form std::to_chars gives a
  // double.
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), end);
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // Non-ASCII bytes are copied unchanged one code point at a time once next_code_point accepts
    // them; on rejection the output is cut back to where this call began.
    if (u >= 0x80) {
      const std::size_t from = i;
      if (!next_code_point(text, i)) {
        out.resize(start);
        return false;
      }
      out.append(text.data() + from, i - from);
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
  return true;
}

RowJsonWriter::RowJsonWriter(sqlite3_stmt* stmt) : stmt_(stmt) {
  const int columns = sqlite3_column_count(stmt);
  keys_.reserve(columns);
  for (int i = 0; i < columns; ++i) {
    std::string key;
    const char* name = sqlite3_column_name(stmt, i);
    // A name that is not valid UTF-8 gets the empty key instead.
    if (!append_json_string(key, name ? name : "")) append_json_string(key, "");
    key += ':';
    keys_.push_back(std::move(key));
  }
}

void RowJsonWriter::append_row(std::string& out) const {
  out += '{';
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (i) out += ',';
    out += keys_[i];
    const int column = static_cast<int>(i);
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_INTEGER:
        append_number(out, static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column)));
        break;
      case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt_, column);
        if (std::isfinite(value)) {
          append_number(out, value);
        } else {
          out += "null";  // JSON has no infinity
        }
        break;
      }
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
        // Text that is not valid UTF-8 becomes null rather than failing the row.
        if (text == nullptr || !append_json_string(out, std::string_view(text, size))) {
          out += "null";
        }
        break;
      }
      case SQLITE_BLOB: {
        // Blobs become arrays of byte values, e.g. bytes 0x01 0xFF give [1,255].
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        out += '[';
        for (int k = 0; k < size; ++k) {
          if (k) out += ',';
          append_number(out, static_cast<unsigned>(bytes[k]));
        }
        out += ']';
        break;
      }
      // SQLITE_NULL lands here.
      default:
        out += "null";
    }
  }
  out += '}';
}

}  // namespace quillet
