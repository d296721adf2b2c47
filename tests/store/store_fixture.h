/*
 * Shared helpers for store tests. TempDir gives each test a private folder and deletes it, with
 * everything inside, on destruction. read_bytes and write_bytes move whole files as raw bytes.
 * RawDb opens a database file with plain SQLite, so a test can prepare or inspect files apart from
 * the code under test. RawDb reports failures through EXPECT rather than stopping, so the test
 * goes on and its later checks show the effects.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillet::testing {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp creates the folder and rewrites the trailing XXXXXX in the buffer in place, which is
    // why the pattern is a mutable std::string passed through data().
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // remove_all deletes recursively, so databases and their -wal and -shm files left by a test go
  // with the folder.
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& file) {
  // Binary mode keeps CR LF and every other byte unchanged, and streaming rdbuf reads the whole
  // file in one step.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// A plain connection for checking files from outside the code under test.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
  }
  // Rows of the query, each as "a|b|c".
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      // sqlite3_column_text converts integers and reals to text, and only a NULL gives a null
      // pointer, shown as NULL. A count therefore comes back as the string "0".
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += '|';
        const auto* text = sqlite3_column_text(stmt, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      out.push_back(row);
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string value(const std::string& sql) {
    auto r = rows(sql);
    // Gives an empty string when the query returns no rows; otherwise it gives only the first row,
    // with columns joined by |.
    return r.empty() ? "" : r.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace quillet::testing
