#include "store/data_version.h"

#include <utility>

namespace quillet {

Result<std::int64_t> DataVersionWatch::read(const FileIdentity& file) {
  using R = Result<std::int64_t>;
  std::lock_guard lock(mutex_);
  if (!connection_) {
    auto opened = Connection::open(file_, false);
    if (!opened.is_ok()) return R::error(opened.message());
    if (file_identity(file_) != file || opened.value()->file_has_moved()) {
      return R::error("the database file was deleted or replaced while open");
    }
    auto prepared = opened.value()->prepare("PRAGMA data_version");
    if (!prepared.is_ok()) return R::error(prepared.message());
    connection_ = std::move(opened.value());
    statement_ = std::move(prepared.value());
  }
  sqlite3_stmt* stmt = statement_.get();
  const int step = sqlite3_step(stmt);
  const std::int64_t version = step == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  // Reset at once: a statement left stepping would hold a read transaction open, keeping the
  // log from being checkpointed and the version from moving.
  sqlite3_reset(stmt);
  if (step != SQLITE_ROW) return R::error(database_error(connection_->handle()));
  return version;
}

void DataVersionWatch::close() {
  std::lock_guard lock(mutex_);
  statement_ = Statement();
  connection_.reset();
}

}  // namespace quillet
