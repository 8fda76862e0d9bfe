#!/usr/bin/env bash
# One entry point for the project's jobs:
#   ./run.sh demo    build, pack the sample Java application and run it
#   ./run.sh test    build and run every test: the host and Wine tests, the host
#                    tests again under ASan and UBSan, each fuzzer for
#                    CI_FUZZ_SECONDS (10), and two builds compared byte for
#                    byte (scripts/reproducible.sh); with arguments, only ctest
#                    with them
#   ./run.sh build   build only
#   ./run.sh bench   run the benchmarks
#   ./run.sh dist    the release build (build-release/) and its packages in build/dist/
#   ./run.sh fuzz    run the fuzzers for FUZZ_SECONDS each
set -euo pipefail
cd "$(dirname "$0")"
job="${1:-demo}"
shift || true

bash scripts/setup.sh

# Jobs for the build and the host tests, from the machine's cores and memory.
jobs="$(bash scripts/machine_jobs.sh)"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"

build() {
  cmake --preset default >/dev/null
  cmake --build --preset default
}

# The host tests built and run under AddressSanitizer and UBSan.
sanitized_tests() {
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize --target corvanel_tests
  ctest --preset sanitize -j "$jobs"
}

# The fuzz targets (clang), built on the default build's launcher image and
# run for $1 seconds each.
fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  bash scripts/fuzz.sh build-fuzz "$1"
}

case "$job" in
  build) build ;;
  demo) build; bash scripts/demo.sh "$@" ;;
  test)
    build
    ctest --preset default "$@"
    if [ $# -eq 0 ]; then
      sanitized_tests
      fuzz "${CI_FUZZ_SECONDS:-10}"
      bash scripts/reproducible.sh
    fi
    ;;
  fuzz) build; fuzz "${FUZZ_SECONDS:-60}" ;;
  bench) build; python3 bench/bench.py "$@" ;;
  dist)
    cmake --preset release >/dev/null
    cmake --build --preset release
    rm -rf build/dist
    bash scripts/dist.sh build-release build/dist
    bash scripts/dist_check.sh build-release build/dist
    ;;
  *) echo "usage: ./run.sh demo|test|build|fuzz|bench|dist" >&2; exit 2 ;;
esac
