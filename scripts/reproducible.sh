#!/usr/bin/env bash
# Reproducible builds: copies the tracked source into two temporary folders of
# different names, builds the Windows side and the packer in each, and
# compares byte for byte the launcher image, the rig's Windows programs and a
# sample packed by each build's packer from the same inputs. Status 0 when
# everything is identical; else 1, with the files that differ.
#
#   scripts/reproducible.sh
#
# SOURCE_DATE_EPOCH, when set, is passed on to both builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(bash "$root/scripts/machine_jobs.sh")}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build() {
    local source="$work/$1" out="$work/$1-build"
    mkdir -p "$source"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf -) | tar -xf - -C "$source"
    cmake -S "$source" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/$1.log"
    cmake --build "$out" -j"$jobs" --target windows corvanel sample_jar >>"$work/$1.log" 2>&1 || {
        tail -20 "$work/$1.log" >&2
        exit 1
    }
}

build a
build second-source-folder

# One set of inputs for both packers: the first build's jar (a jar holds
# its own times), a splash, and every kind of entry.
inputs="$work/inputs"
mkdir -p "$inputs"
cp "$work/a-build/sample/hello.jar" "$inputs/hello.jar"
python3 - "$inputs/splash.bmp" <<'PY'
import struct, sys
width, height = 8, 4
row = bytes(range(width * 3)) + bytes((4 - width * 3 % 4) % 4)
pixels = row * height
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
cat >"$inputs/app.toml" <<'TOML'
message_title = "reproducible"
runtime_dir = "jre"
min_version = "1.8"
max_version = "21"
change_dir = true
wait_for_child = true
runtime_options = "-Xmx256m"
app_arguments = "--from-launcher"
download_url = "https://example.com/java"
splash = "splash.bmp"
splash_timeout = 30
splash_timeout_error = true
splash_window_text = "reproducible"
TOML
for side in a second-source-folder; do
    "$work/$side-build/bin/corvanel" wrap "$inputs/app.toml" --jar "$inputs/hello.jar" \
        --out "$work/$side-packed.exe"
done

status=0
compare() {
    if cmp -s "$1" "$2"; then
        echo "same:    ${1#"$work"/} ($(stat -c %s "$1") bytes)"
    else
        echo "differ:  $1 $2"
        cmp "$1" "$2" | head -1 || true
        status=1
    fi
}
for program in "$work"/a-build/win/*.exe; do
    compare "$program" "$work/second-source-folder-build/win/$(basename "$program")"
done
compare "$work/a-packed.exe" "$work/second-source-folder-packed.exe"
[ "$status" -eq 0 ] && echo "reproducible: both builds gave the same bytes"
exit "$status"
