#!/usr/bin/env bash
# Builds the libFuzzer targets and either replays the committed corpus (`replay`, part of
# `make test`) or fuzzes each target for FUZZ_SECONDS and adds what found new paths to the
# corpus (`run`, `make fuzz`). A crash leaves its input under build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-replay}
seconds=${FUZZ_SECONDS:-180}
corpus=tests/fuzz/corpus

test -f build/fuzz/build.ninja || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/crashes

for target in build/fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  mkdir -p "$corpus/$name"
  case $mode in
    replay)
      shopt -s nullglob
      inputs=("$corpus/$name"/*)
      echo "fuzz: replaying ${#inputs[@]} inputs of $name"
      ((${#inputs[@]})) || continue
      "$target" -artifact_prefix=build/fuzz/crashes/ "${inputs[@]}" >build/fuzz/replay-"$name".log 2>&1 ||
        { tail -40 build/fuzz/replay-"$name".log; exit 1; }
      ;;
    run)
      fresh=build/fuzz/new-$name
      rm -rf "$fresh" && mkdir -p "$fresh"
      echo "fuzz: $name for ${seconds}s"
      "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -artifact_prefix=build/fuzz/crashes/ "$fresh" "$corpus/$name" 2>build/fuzz/run-"$name".log ||
        { tail -40 build/fuzz/run-"$name".log; exit 1; }
      # The committed corpus stays small: the fewest inputs that reach every edge the old corpus
      # and this run reached (hit counts aside, which would keep several times as many).
      merged=build/fuzz/merged-$name
      rm -rf "$merged" && mkdir -p "$merged"
      "$target" -merge=1 -use_counters=0 "$merged" "$corpus/$name" "$fresh" 2>build/fuzz/merge-"$name".log
      rm -rf "${corpus:?}/$name" && mv "$merged" "$corpus/$name"
      echo "fuzz: $name corpus now $(ls "$corpus/$name" | wc -l) inputs"
      ;;
    *)
      echo "usage: $0 replay|run" >&2
      exit 2
      ;;
  esac
done
