// The database bridge against the bare SQLite C API on the same file: a select of 10,000 task
// rows (the bridge's JSON text included) and single-row inserts through "execute".
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>

#include "product/shell_config.h"
#include "store/database_bridge.h"

namespace {

using namespace quillet;
using nlohmann::json;

// Its data home is always the given folder, so the bridge's files land in the temporary home.
class FixedDirs final : public UserDirs {
 public:
  explicit FixedDirs(std::filesystem::path home) : home_(std::move(home)) {}
  std::optional<std::filesystem::path> data_home() const override { return home_; }

 private:
  std::filesystem::path home_;
};

constexpr int kRows = 10000;
constexpr const char* kSelect = "SELECT * FROM tasks";

// Sets up the database once. The bridge first loads it through "load", then the rows go in
// directly through the C API in a single transaction with one prepared statement reused for every
// row.
struct World {
  World()
      : home(make_home()),
        dirs(home),
        bridge(migrations, DataFolder(dirs, "com.quillhaus.app"), 4) {
    migrations.add("sqlite:todo.db", builtin_migrations());
    // The reply has to be ok before the rows go in; require exits otherwise.
    require(call("load", {{"db", "sqlite:todo.db"}}));
    // This is the path the bare C API benchmark opens.
    file = home / "com.quillhaus.app" / "todo.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO tasks (content, urgent, due_date, done, completed_at) "
                       "VALUES (?1, ?2, '2026-12-12', 1, '2026-12-12T08:30:00.000Z')",
                       -1, &insert, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string content = "完成的任务 number " + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite copy the text, because content ends with each pass of the
      // loop.
      sqlite3_bind_text(insert, 1, content.c_str(), -1, SQLITE_TRANSIENT);
      // Every seventh row is urgent: i = 0, 7, 14, ..., 1,429 of the 10,000 rows.
      sqlite3_bind_int(insert, 2, i % 7 == 0);
      sqlite3_step(insert);
      // The reset lets the statement run again with the next bindings.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // world() holds this in a function-local static, so the temporary home is removed at process
  // exit.
  ~World() { std::filesystem::remove_all(home); }

  static std::filesystem::path make_home() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
  }
  // Blocks the caller until the bridge's callback has set the promise, which turns the callback
  // into a plain call.
  BridgeReply call(const std::string& op, const json& args) {
    std::promise<BridgeReply> done;
    bridge.call(op, args, [&](BridgeReply reply) { done.set_value(std::move(reply)); });
    return done.get_future().get();
  }
  static void require(const BridgeReply& reply) {
    if (!reply.ok) {
      std::fprintf(stderr, "bench: %s\n", reply.error.c_str());
      std::exit(1);
    }
  }

  std::filesystem::path home;
  FixedDirs dirs;
  MigrationRegistry migrations;
  DatabaseBridge bridge;
  std::filesystem::path file;
};

// Built on first use. main calls it before any benchmark runs, so the set-up is never timed.
World& world() {
  static World w;
  return w;
}

void BM_SelectThroughBridge(benchmark::State& state) {
  const json args{{"db", "sqlite:todo.db"}, {"query", kSelect}, {"values", json::array()}};
  for (auto _ : state) {
    BridgeReply reply = world().call("select", args);
    World::require(reply);
    // DoNotOptimize keeps the reply's JSON text from being optimized away.
    benchmark::DoNotOptimize(reply.json.data());
  }
  // Counting rows as items makes the reported rate rows per second.
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectThroughBridge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens the file read-only once, outside the timed loop. Each iteration prepares, steps through
// all rows and finalizes, so statement preparation is timed as it is on the bridge path.
void BM_SelectBareCApi(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(world().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
    std::size_t touched = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            touched += static_cast<std::size_t>(sqlite3_column_int64(stmt, c));
            break;
          case SQLITE_TEXT:
            // Adding the byte count and the first byte makes each text value actually read; the
            // sum itself means nothing.
            touched += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) +
                       sqlite3_column_text(stmt, c)[0];
            break;
          default:
            break;
        }
      }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(touched);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectBareCApi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertThroughBridge(benchmark::State& state) {
  json args{{"db", "sqlite:todo.db"},
            {"query", "INSERT INTO tasks (content, due_date) VALUES ($1, $2)"},
            {"values", {"new task", "2026-12-13"}}};
  // The same row is inserted on every iteration.
  for (auto _ : state) World::require(world().call("execute", args));
  state.SetItemsProcessed(state.iterations());
  // After timing, the rows with the benchmark's due date are deleted; the filled rows have a
  // different due date and stay.
  World::require(world().call("execute", {{"db", "sqlite:todo.db"},
                                          {"query", "DELETE FROM tasks WHERE due_date = $1"},
                                          {"values", {"2026-12-13"}}}));
}
BENCHMARK(BM_InsertThroughBridge)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the runs as usual and keeps their times for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps the real time per iteration, in seconds, for each iteration run under its function name.
  // Aggregate runs are skipped, and a repeated run overwrites the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        seconds[run.run_name.function_name] = run.real_accumulated_time / run.iterations;
      }
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  world();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto bridge = reporter.seconds.find("BM_SelectThroughBridge");
  const auto bare = reporter.seconds.find("BM_SelectBareCApi");
  // The ratio line appears only when both select benchmarks ran, so a filter that leaves one out
  // drops it. For example, 12 ms through the bridge against 5 ms bare gives a ratio of 2.40.
  if (bridge != reporter.seconds.end() && bare != reporter.seconds.end()) {
    std::printf(
        "\nselect of %d rows: bridge %.2f ms, bare C API %.2f ms, ratio %.2f (goal <= 2.5)\n",
        kRows, bridge->second * 1e3, bare->second * 1e3, bridge->second / bare->second);
  }
  // The result is 0 whatever the ratio; the goal is only printed.
  return 0;
}
