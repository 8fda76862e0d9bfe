#!/usr/bin/env bash
# The main job: pack the sample application into a Windows program, check
# the file and run it. BUILD names another build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
out="$build/sample/hello.exe"
"$build/bin/corvanel" wrap sample/corvanel.toml --jar "$build/sample/hello.jar" --out "$out"
"$build/bin/corvanel" check "$out"
echo "packed: $out ($(stat -c %s "$out") bytes)"
java -jar "$out" a "b c"
