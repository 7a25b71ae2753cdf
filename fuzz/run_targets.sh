#!/usr/bin/env bash
# Runs every fuzz target built in BIN_DIR for SECONDS each, on a scratch copy
# of its seed corpus (the repository's corpus is not grown), and prints one
# line per target. Fails when any target crashed, leaked, hung, ran out of
# memory or ran no input; the input that did it is kept under
# fuzz/work/NAME/artifacts/.
# Targets run side by side, one per core (JOBS overrides).
#   fuzz/run_targets.sh BIN_DIR [SECONDS]
set -uo pipefail
bin=$1
seconds=${2:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")" && pwd)

# One input may take a second under the sanitizers; a hostile header must
# not make the component take much more, in time or memory.
FUZZ_FLAGS=(-timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=256 -print_final_stats=1)

# Runs one target and writes its report to WORK/report, and WORK/failed when
# it crashed.
run_one() {
  local name=$1 work=$2
  TMPDIR=$work/tmp "$bin/$name" "${FUZZ_FLAGS[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1
  local rc=$?
  local runs crashes
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$work/log" | tail -n 1 | tr -d '#')
  crashes=$(find "$work/artifacts" -type f | wc -l)
  {
    echo "$name: runs ${runs:-0}, crashes $crashes"
    # No inputs run is a target that did not fuzz (not a libFuzzer build).
    if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ] || [ "${runs:-0}" -eq 0 ]; then
      find "$work/artifacts" -type f -printf '  input: %p\n'
      grep -m 1 -E 'ERROR: |runtime error: |^fuzz_[a-z_]*: ' "$work/log" | sed 's/^/  /'
      echo "  log: $work/log"
    fi
  } >"$work/report"
  [ "$rc" -eq 0 ] && [ "$crashes" -eq 0 ] && [ "${runs:-0}" -ne 0 ] || touch "$work/failed"
}

works=()
for src in "$here"/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  work=$here/work/${name#fuzz_}
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  cp "$here/corpus/${name#fuzz_}"/* "$work/corpus/" 2>/dev/null || true
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" "$work" &
  works+=("$work")
done
wait

status=0
for work in "${works[@]}"; do
  cat "$work/report"
  [ ! -e "$work/failed" ] || status=1
done
exit $status
