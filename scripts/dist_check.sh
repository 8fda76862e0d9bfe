#!/usr/bin/env bash
# Checks the packages that scripts/dist.sh wrote from BUILD into OUT: each
# holds the binary, the README and the licence; the Linux binary in the
# archive and in the .deb (unpacked with dpkg-deb -x) runs, names the
# version on its first line, is stripped and packs a launcher file that
# passes its check; `cmake --install` into a prefix gives the same binary.
#
#   scripts/dist_check.sh BUILD OUT
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$(cd "$2" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "dist_check: $*" >&2; exit 1; }

# The packer at $1 runs, says its version first, and packs a file that checks.
runs() {
  local first
  first="$("$1" --version | head -n 1)"
  [ "$first" = "corvanel $version" ] || fail "$1 --version says \"$first\""
  "$1" --version | grep -q '^launcher image (gui): [0-9]* bytes$' || fail "$1: no image size"
  file -L "$1" | grep -q ', stripped' || fail "$1 is not stripped"
  printf 'Main-Class: demo.Main\n' > "$work/manifest"
  (cd "$work" && rm -f app.jar && python3 -c '
import zipfile; z = zipfile.ZipFile("app.jar", "w"); z.write("manifest", "META-INF/MANIFEST.MF")
z.writestr("demo/Main.class", bytes.fromhex("cafebabe00000034")); z.close()')
  "$1" wrap --jar "$work/app.jar" --out "$work/app.exe" --set message_title=Dist
  "$1" check "$work/app.exe" >/dev/null || fail "$1 packed a file that fails its check"
}

# tar.gz
tgz="$out/corvanel-$version-linux-x86_64.tar.gz"
[ -f "$tgz" ] || fail "no $tgz"
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
top="$work/tgz/corvanel-$version-linux-x86_64"
for f in bin/corvanel share/doc/corvanel/README.md share/doc/corvanel/LICENSE; do
  [ -f "$top/$f" ] || fail "$tgz has no $f"
done
runs "$top/bin/corvanel"

# .deb
deb="$out/corvanel_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
dpkg-deb -x "$deb" "$work/deb"
for f in usr/bin/corvanel usr/share/doc/corvanel/README.md usr/share/doc/corvanel/LICENSE; do
  [ -f "$work/deb/$f" ] || fail "$deb has no $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = corvanel ] || fail "$deb: wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: wrong version"
runs "$work/deb/usr/bin/corvanel"
echo "deb depends: $(dpkg-deb -f "$deb" Depends)"

# zip
zip="$out/corvanel-$version-windows-x86_64.zip"
[ -f "$zip" ] || fail "no $zip"
python3 - "$zip" "corvanel-$version-windows-x86_64" "$build/win64/corvanel.exe" <<'PY' || fail "$zip"
import sys, zipfile
archive, top, exe = sys.argv[1:]
z = zipfile.ZipFile(archive)
names = sorted(n for n in z.namelist() if not n.endswith("/"))
want = sorted(f"{top}/{n}" for n in ("corvanel.exe", "README.md", "LICENSE"))
if names != want: sys.exit(f"holds {names}, not {want}")
if z.read(f"{top}/corvanel.exe") != open(exe, "rb").read(): sys.exit("corvanel.exe differs from the build's")
PY

# cmake --install with a prefix
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
[ -f "$work/prefix/share/doc/corvanel/README.md" ] || fail "install: no README"
runs "$work/prefix/bin/corvanel"

for f in "$tgz" "$deb" "$zip"; do echo "$(stat -c %s "$f") $(basename "$f")"; done
