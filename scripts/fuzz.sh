#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for SECONDS each:
#   scripts/fuzz.sh [BUILD_FOLDER] [SECONDS]
# Each target first replays its seeds in fuzz/corpus/<target>/ (the inputs
# of crashes found earlier among them), then mutates them, with the words of
# fuzz/<target>.dict when there is one; what it learns
# goes into BUILD_FOLDER/corpus/<target>/, a crash into
# BUILD_FOLDER/crashes/. Ends with status 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-fuzz}"
seconds="${2:-${FUZZ_SECONDS:-60}}"

targets=("$build"/bin/*_fuzzer)
if [ ! -x "${targets[0]}" ]; then
  echo "fuzz: no fuzz targets in $build/bin (configure with --preset fuzz first)" >&2
  exit 2
fi
mkdir -p "$build/crashes" "$build/logs"

failed=()
printf '%-24s %8s %10s %8s %6s  %s\n' target seconds runs coverage inputs result
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  seeds="fuzz/corpus/$name"
  learned="$build/corpus/$name"
  log="$build/logs/$name.log"
  mkdir -p "$learned" "$seeds"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  start=$(date +%s)
  # One worker, a memory limit below the machine's share, and a time-out
  # per input: an input that takes longer than that counts as a hang.
  if "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "${dict[@]}" \
       "$learned" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$name")
  fi
  took=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  inputs=$(find "$learned" -type f | wc -l)
  printf '%-24s %8s %10s %8s %6s  %s\n' "$name" "$took" "${runs:-?}" "${coverage:-?}" "$inputs" "$result"
done

if [ ${#failed[@]} -ne 0 ]; then
  for name in "${failed[@]}"; do
    echo "--- $name: last lines of $build/logs/$name.log" >&2
    tail -n 40 "$build/logs/$name.log" >&2
  done
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}; inputs in $build/crashes/" >&2
  exit 1
fi
