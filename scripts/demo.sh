#!/usr/bin/env bash
# The main job: pack the sample application into a Windows program and run
# it as a Windows user would. The real launcher runs under Wine, on an Xvfb
# display of the demo's own, and finds its bundled runtime beside it
# (jre\bin\javaw.exe, as the sample's settings say): a stand-in that hands
# the start to the host's java. The application prints the arguments typed
# after the program's name; then the same application packed as a console
# program runs straight from the shell. BUILD names another build folder (default:
# build).
set -euo pipefail
self="$(realpath "$0")"
cd "$(dirname "$0")/.."
build="$(realpath "${BUILD:-build}")"
demo="$build/demo"

# The demo runs on a display and in a 32-bit Wine prefix of its own, brought
# up by the session script the benchmarks use (the prefix a fresh copy of a
# template made once in build/demo), which ends everything the demo started,
# by process id and with wineserver -k in that prefix, and removes the prefix.
if [ "${1:-}" != "--in-session" ]; then
    mkdir -p "$demo"
    exec python3 tests/rig/wine_session.py --folder "$demo" --windows-bin "$build/win" \
        -- bash "$self" --in-session
fi
out="$build/sample/hello.exe"
"$build/bin/corvanel" wrap sample/corvanel.toml --jar "$build/sample/hello.jar" --out "$out"
"$build/bin/corvanel" check "$out"
echo "packed: $out ($(stat -c %s "$out") bytes)"

# The bundled runtime beside the packed file, with the release file a real
# runtime has (check and msi read its system and machine there).
mkdir -p "$build/sample/jre/bin"
cp "$build/win/java_bridge.exe" "$build/sample/jre/bin/javaw.exe"
printf 'JAVA_VERSION="17"\nOS_NAME="Windows"\nOS_ARCH="x86"\n' >"$build/sample/jre/release"
"$build/bin/corvanel" check "$out"

# The test rig's driver starts the launcher with the command line a user
# would type and passes its own standard output on (Wine gives a GUI
# program started straight from a shell none unless that is a terminal). It
# also answers any message box the launcher shows and reports it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
field() {
    local LC_ALL=C
    printf '%s %d\n%s\n' "$1" "${#2}" "$2"
}
# Runs the launcher APP (a Windows path) with the command line a user would
# type, from FOLDER, through the driver, and checks its exit status.
run_launcher() {
    local app="$1" folder="$2" line="\"$1\" a \"b c\""
    {
        field application "$app"
        field command_line "$line"
        field folder "$folder"
        field timeout_ms 60000
        field output "$(winpath "$demo/report.json")"
    } >"$demo/job.txt"
    rm -f "$demo/report.json"
    echo "running: $line"
    wine "$build/win/driver.exe" "$(winpath "$demo/job.txt")"
    # The application goes on after the launcher has ended; the runtime
    # stand-in ends with java, and the prefix's server once nothing runs in it.
    wineserver -w
    local report messages status
    report="$(cat "$demo/report.json")"
    messages="$(sed -n 's/.*"messages":\(\[.*\]\),"exit_status".*/\1/p' <<<"$report")"
    status="$(sed -n 's/.*"exit_status":\([0-9]*\).*/\1/p' <<<"$report")"
    [ "$messages" = "[]" ] || echo "message boxes: $messages"
    echo "launcher exit status: $status"
    [ "$status" = 0 ]
}
run_launcher "$(winpath "$out")" "$(winpath "$build/sample")"

# The sample's installer: built from the packed file and its runtime, then
# installed, run and uninstalled as a Windows user would (Wine's menu
# builder off, so nothing is written outside the prefix).
msi="$build/sample/hello.msi"
"$build/bin/corvanel" msi sample/corvanel.toml --exe "$out" --runtime-dir "$build/sample/jre" \
    --out "$msi"
echo "installer: $msi ($(stat -c %s "$msi") bytes)"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
installed="C:\\Program Files\\corvanel sample"
wine msiexec /qn /i "$(winpath "$msi")"
echo "installed: $installed"
run_launcher "$installed\\hello.exe" "$installed"
wine msiexec /qn /x "$(winpath "$msi")"
wineserver -w
if [ -e "$WINEPREFIX/drive_c/Program Files/corvanel sample" ]; then
    echo "demo: the uninstall left $installed behind" >&2
    exit 1
fi
echo "uninstalled: nothing left in $installed"

# The same application as a command-line program: packed with --console
# (console = true), it starts jre\bin\java.exe (here the bridge built as a
# console program) in the caller's console, passes its output on, waits and
# ends with the application's status. Run straight from this shell, in a
# pipe, the way a script would; the sample ends with the status that
# -Ddemo.exit names.
console_out="$build/sample/hello-console.exe"
"$build/bin/corvanel" wrap sample/corvanel.toml --console --set runtime_options=-Ddemo.exit=3 \
    --jar "$build/sample/hello.jar" --out "$console_out"
"$build/bin/corvanel" check "$console_out"
cp "$build/win/java_console_bridge.exe" "$build/sample/jre/bin/java.exe"
echo "running from the shell: wine hello-console.exe a \"b c\" | cat"
pushd "$build/sample" >/dev/null
set +e
wine hello-console.exe a "b c" | cat
console_status="${PIPESTATUS[0]}"
set -e
popd >/dev/null
wineserver -w
echo "console launcher exit status: $console_status"
[ "$console_status" = 3 ]
