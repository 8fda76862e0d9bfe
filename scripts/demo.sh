#!/usr/bin/env bash
# The main job: pack the sample application into a Windows program and run it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/sample/hello.exe
build/bin/corvanel wrap sample/corvanel.toml --jar build/sample/hello.jar --out "$out"
echo "packed: $out ($(stat -c %s "$out") bytes)"
java -jar "$out" a "b c"
