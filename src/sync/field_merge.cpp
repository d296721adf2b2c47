/*
 * Three-way merges a task's fields. Each field of the local and remote copies is compared with the
 * last synced base. Only a field changed on both sides to different values goes to winner_of, and
 * that choice is recorded as a conflict.
 */
#include "sync/field_merge.h"

namespace quillet::sync {

namespace {

std::pair<Side, WinReason> winner_of(const MergeInput& input) {
  // The times belong to the whole task, so every conflicted field of one merge goes to the same
  // side. Without both times, the local side wins.
  if (!input.local_changed || !input.remote_changed) return {Side::local, WinReason::missing_time};
  if (*input.local_changed == *input.remote_changed) return {Side::local, WinReason::tie};
  return {*input.remote_changed > *input.local_changed ? Side::remote : Side::local,
          WinReason::newer};
}

}  // namespace

MergeResult merge_fields(const MergeInput& input) {
  MergeResult result{input.local, {}};
  for (TaskField field : kAllFields) {
    const bool local_changed = !same_field(field, input.base, input.local);
    const bool remote_changed = !same_field(field, input.base, input.remote);
    if (!remote_changed) continue;  // the local value stands
    if (!local_changed) {
      copy_field(field, input.remote, result.merged);
      continue;
    }
    // Both sides made the same change, so the merged value already matches and no conflict is
    // reported.
    if (same_field(field, input.local, input.remote)) continue;
    const auto [winner, reason] = winner_of(input);
    const TaskFields& loser = winner == Side::local ? input.remote : input.local;
    if (winner == Side::remote) copy_field(field, input.remote, result.merged);
    result.conflicts.push_back({field, winner, reason, field_text(field, loser)});
  }
  return result;
}

}  // namespace quillet::sync
