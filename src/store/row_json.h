#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// Appends `text` as a JSON string; false (and nothing appended) when it is not valid UTF-8.
bool append_json_string(std::string& out, std::string_view text);

// Writes result rows straight to JSON text: no document is built, which keeps large selects
// close to the cost of reading them.
class RowJsonWriter {
 public:
  explicit RowJsonWriter(sqlite3_stmt* stmt);
  // Appends the statement's current row as an object keyed by column name.
  void append_row(std::string& out) const;

 private:
  sqlite3_stmt* stmt_;
  std::vector<std::string> keys_;  // '"name":' per column, escaped once
};

}  // namespace quillet
