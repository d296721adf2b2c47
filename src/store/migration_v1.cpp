#include "store/migration.h"

namespace quillet {

// Stored with explicit CR LF escapes: the bytes, and so the checksum recorded in every user's
// file, must not depend on how this source file's own line endings are checked out.
const std::string_view kMigration1Sql =
    "-- v1: 初始化分组、任务、设置表\r\n"
    "CREATE TABLE IF NOT EXISTS task_groups (\r\n"
    "  id         INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
    "  name       TEXT NOT NULL UNIQUE,\r\n"
    "  color      TEXT NOT NULL DEFAULT '#4c6ef5',\r\n"
    "  sort       INTEGER NOT NULL DEFAULT 0,\r\n"
    "  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))\r\n"
    ");\r\n"
    "\r\n"
    "CREATE TABLE IF NOT EXISTS tasks (\r\n"
    "  id           INTEGER PRIMARY KEY AUTOINCREMENT,\r\n"
    "  content      TEXT NOT NULL,\r\n"
    "  done         INTEGER NOT NULL DEFAULT 0,\r\n"
    "  urgent       INTEGER NOT NULL DEFAULT 0,\r\n"
    "  progress     INTEGER NOT NULL DEFAULT 0,          -- 0-100，预留\r\n"
    "  recur        TEXT,                                -- 'daily' | 'weekday' | NULL\r\n"
    "  group_id     INTEGER REFERENCES task_groups(id) ON DELETE SET NULL,\r\n"
    "  due_date     TEXT NOT NULL,                       -- YYYY-MM-DD\r\n"
    "  completed_at TEXT,\r\n"
    "  created_at   TEXT NOT NULL DEFAULT (datetime('now','localtime')),\r\n"
    "  updated_at   TEXT NOT NULL DEFAULT (datetime('now','localtime'))\r\n"
    ");\r\n"
    "\r\n"
    "CREATE INDEX IF NOT EXISTS idx_tasks_due_date ON tasks(due_date);\r\n"
    "CREATE INDEX IF NOT EXISTS idx_tasks_group ON tasks(group_id);\r\n"
    "\r\n"
    "CREATE TABLE IF NOT EXISTS settings (\r\n"
    "  key   TEXT PRIMARY KEY,\r\n"
    "  value TEXT\r\n"
    ");\r\n";

}  // namespace quillet
