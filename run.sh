#!/usr/bin/env bash
# One entry point for the project's jobs:
#   ./run.sh demo    build, pack the sample Java application and run it
#   ./run.sh test    build and run every test (host tests, then the Wine tests)
#   ./run.sh build   build only
#   ./run.sh bench   run the benchmarks
#   ./run.sh fuzz    run the fuzzers for FUZZ_SECONDS each
set -euo pipefail
cd "$(dirname "$0")"
job="${1:-demo}"
shift || true

bash scripts/setup.sh

build() {
  cmake --preset default >/dev/null
  cmake --build --preset default
}

case "$job" in
  build) build ;;
  demo) build; bash scripts/demo.sh "$@" ;;
  test) build; ctest --preset default "$@" ;;
  *) echo "usage: ./run.sh demo|test|build" >&2; exit 2 ;;
esac
