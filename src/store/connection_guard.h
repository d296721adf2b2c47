#pragma once

#include <sqlite3.h>

#include "base/outcome.h"

namespace quillet {

// Shuts what SQL from the page must never reach: memory addresses (fts3_tokenizer), extensions,
// other files (ATTACH, and VACUUM, which attaches its target), and settings that weaken the file
// (journal and locking mode, writable schema, foreign keys off, ...). Called on every connection
// before it runs anything.
Outcome guard_connection(sqlite3* db);

// The authorizer guard_connection installs: SQLITE_OK or SQLITE_DENY for one action.
int authorize_statement(void* unused, int action, const char* first, const char* second,
                        const char* database, const char* trigger);

}  // namespace quillet
