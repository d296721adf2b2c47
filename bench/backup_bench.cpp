// The daily backup of a large database: how long it takes, and whether the main loop keeps
// turning while a worker thread takes it.
#include <glib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backup/take_backup.h"
#include "store/migration.h"
#include "store/new_database_file.h"
#include "store/run_migrations.h"
#include "store/sqlite_connection.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first 10,000 tasks are written done, with a completion time, and the next 200 are written
// open: 10,200 rows in all.
constexpr int kCompleted = 10000;
constexpr int kOpen = 200;
// Odd on purpose: median takes the middle value, which is index 3 of the 7 sorted times.
constexpr int kRounds = 7;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Migrates a fresh database, then adds two groups and every task inside one transaction, so the
// rows are not committed one at a time. The tasks alternate between group ids 1 and 2 through i %
// 2. A failure to open or to migrate aborts the process.
void fill(const fs::path& live) {
  auto opened = quillet::Connection::open(live, false);
  if (!opened.is_ok()) std::abort();
  auto connection = std::move(opened.value());
  if (!quillet::run_migrations(*connection, quillet::builtin_migrations()).is_ok()) std::abort();
  connection->exec("BEGIN");
  connection->exec("INSERT INTO task_groups (name) VALUES ('工作'), ('家')");
  for (int i = 0; i < kCompleted + kOpen; ++i) {
    const bool done = i < kCompleted;
    connection->exec(
        "INSERT INTO tasks (content, done, group_id, due_date, completed_at) VALUES ('任务 " +
        std::to_string(i) + " 需要处理的一些事情', " + (done ? "1" : "0") + ", " +
        std::to_string(1 + i % 2) + ", '2026-11-01', " +
        (done ? "'2026-11-01T09:00:00.000Z'" : "NULL") + ")");
  }
  connection->exec("COMMIT");
}

// Writes urgent = round % 2 on task 1, so back-to-back rounds write different values (0, 1, 0,
// ...) and the next backup sees a changed database.
void touch(const fs::path& live, int round) {
  auto opened = quillet::Connection::open(live, false);
  if (!opened.is_ok()) std::abort();
  auto connection = std::move(opened.value());
  connection->exec("UPDATE tasks SET urgent = " + std::to_string(round % 2) + " WHERE id = 1");
}

// Sorts its own copy. For an even count it takes the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct LoopGaps {
  double longest_ms = 0;
  int ticks = 0;
};

// Runs the GLib main loop with a 1 ms timer until `work` ends on its own thread.
LoopGaps loop_while(const std::function<void()>& work) {
  // The worker sets this after work returns, and the timer reads it on the loop's thread, so it is
  // atomic.
  std::atomic<bool> done = false;
  struct State {
    GMainLoop* loop;
    std::atomic<bool>* done;
    Clock::time_point last;
    LoopGaps gaps;
  } state{g_main_loop_new(nullptr, FALSE), &done, Clock::now(), {}};
  g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        const auto now = Clock::now();
        // Each tick measures the time since the previous one; the first measures from the creation
        // of state. A main thread held up by the backup would show here as a long gap.
        s->gaps.longest_ms = std::max(s->gaps.longest_ms, ms(now - s->last));
        s->last = now;
        ++s->gaps.ticks;
        // Quitting is only checked on a tick, so the loop ends at the first tick after work has
        // finished.
        if (s->done->load()) g_main_loop_quit(s->loop);
        return G_SOURCE_CONTINUE;
      },
      &state);
  std::thread worker([&] {
    work();
    done = true;
  });
  g_main_loop_run(state.loop);
  // The worker has already set done before the loop could quit, so the join returns at once.
  worker.join();
  g_main_loop_unref(state.loop);
  return state.gaps;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/quillet-backup-bench-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array.
  const fs::path data = mkdtemp(pattern);
  const fs::path live = data / "todo.db";
  if (!quillet::create_wal_database(live).is_ok()) return 1;
  fill(live);

  std::vector<double> changed, unchanged;
  // Each round changes the database, then backs up twice. The first backup must be made, and the
  // second must find nothing new.
  for (int round = 0; round < kRounds; ++round) {
    touch(live, round);
    // One backup a second at most: the names are to the second.
    const quillet::BackupStamp when{2026, 12, 13, 12, 0, round * 2};
    auto start = Clock::now();
    auto made = quillet::take_backup(data, when);
    changed.push_back(ms(Clock::now() - start));
    // Exit codes 2 and 3 tell which of the two expected kinds was missing.
    if (!made.is_ok() || made.value().kind != quillet::BackupReport::Kind::made) return 2;
    start = Clock::now();
    auto same = quillet::take_backup(data, {2026, 12, 13, 12, 0, round * 2 + 1});
    unchanged.push_back(ms(Clock::now() - start));
    if (!same.is_ok() || same.value().kind != quillet::BackupReport::Kind::unchanged) return 3;
  }
  std::printf("database: %d completed + %d open tasks, %.1f MiB\n", kCompleted, kOpen,
              static_cast<double>(fs::file_size(live)) / (1024 * 1024));
  std::printf("backup, database changed (copy, sync, check, rename, thin): median %.1f ms\n",
              median(changed));
  std::printf("backup, database unchanged (copy, sync, check, compare, drop): median %.1f ms\n",
              median(unchanged));

  // kRounds is 7, which writes urgent = 1 after round 6 wrote 0, so the timed backup takes the
  // changed path. The later hour keeps its name apart from the earlier ones.
  touch(live, kRounds);
  const auto gaps = loop_while([&] { quillet::take_backup(data, {2026, 12, 13, 13, 0, 0}); });
  std::printf(
      "main loop with a 1 ms timer during a backup on a worker: %d ticks, longest gap "
      "%.1f ms\n",
      gaps.ticks, gaps.longest_ms);
  // Removes the live database together with the backups taken into the same folder.
  fs::remove_all(data);
  return 0;
}
