// A server's calendar object is read or refused with a reason, never a crash; what reads as a
// task, written back with one field changed, reads back as the fields written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sync/vtodo_read.h"
#include "sync/vtodo_write.h"

namespace {

using quillet::sync::TaskFields;

// One field changed, chosen by the input so that every kind of edit is tried.
void change_one_field(TaskFields& fields, unsigned choice) {
  switch (choice % 6) {
    case 0:
      fields.content += " 改";
      break;
    case 1:
      fields.done = !fields.done;
      fields.completed_at =
          fields.done ? std::optional<std::string>("2026-12-13T20:45:00.000Z") : std::nullopt;
      break;
    case 2:
      fields.urgent = !fields.urgent;
      break;
    case 3:
      fields.recur = !fields.recur              ? std::optional<std::string>("daily")
                     : *fields.recur == "daily" ? std::optional<std::string>("weekday")
                                                : std::nullopt;
      break;
    case 4:
      fields.due_date = fields.due_date == "2026-12-20" ? "2026-12-21" : "2026-12-20";
      break;
    default:
      fields.created_at = "2026-12-01 09:30:00";
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/Berlin", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet::sync;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = read_vtodo(text);
  if (!read.is_ok()) {
    if (read.message().empty()) std::abort();
    return 0;
  }
  VtodoWrite request;
  request.kept = text;
  request.uid = read.value().uid;
  request.local = read.value().fields;
  request.now = std::chrono::sys_seconds(std::chrono::seconds(1797194700));
  request.write_day = true;
  // The board never holds a done task without its time.
  if (request.local.done && !request.local.completed_at) {
    request.local.completed_at = "2026-12-10T08:00:00.000Z";
  }
  change_one_field(request.local, size == 0 ? 0 : data[size / 2]);
  const auto written = write_vtodo(request);
  if (!written.is_ok()) {
    // Refusing a copy it cannot edit safely is allowed; writing one that reads back wrong is not.
    if (written.message().empty() || written.message().find("读回不一致") != std::string::npos) {
      std::abort();
    }
    return 0;
  }
  const auto again = read_vtodo(written.value());
  if (!again.is_ok() || again.value().uid != request.uid) std::abort();
  for (TaskField field : kAllFields) {
    if (!same_field(field, again.value().fields, request.local)) std::abort();
  }
  return 0;
}
