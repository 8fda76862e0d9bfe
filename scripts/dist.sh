#!/usr/bin/env bash
# Writes the three packages of a build folder into OUT:
#   corvanel-<version>-linux-x86_64.tar.gz and corvanel_<version>_amd64.deb
#   (CPack, from the install rules: bin/corvanel stripped, README and licence)
#   corvanel-<version>-windows-x86_64.zip (corvanel.exe, README and licence)
#
#   scripts/dist.sh BUILD OUT
set -euo pipefail
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"

(cd "$build" && cpack -Q --config CPackConfig.cmake -B "$out/cpack") >/dev/null
mv "$out/cpack/corvanel-$version-linux-x86_64.tar.gz" "$out/cpack/corvanel_${version}_amd64.deb" "$out/"
rm -rf "$out/cpack"

name="corvanel-$version-windows-x86_64"
stage="$out/.stage"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/$name"
cp "$build/win64/corvanel.exe" "$root/README.md" "$root/LICENSE" "$stage/$name/"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
rm -rf "$stage"
