#!/usr/bin/env bash
# Signs one packed file many times per key type with the real osslsigncode
# and reports, per key type, the signings that failed and how often
# osslsigncode was called per signed file. Certificates are made afresh in
# groups, since a certificate's own size moves the table too.
#   scripts/sign_soak.sh [SIGNINGS_PER_KEY_TYPE (1000)] [BUILD_DIR (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
signings="${1:-1000}"
build="$(realpath "${2:-build}")"
corvanel="$build/bin/corvanel"
per_cert=40
jobs="$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
# osslsigncode as itself, counting its signings in the folder it is run for.
cat >"$work/bin/osslsigncode" <<'EOF'
#!/bin/sh
[ "$1" = sign ] && echo x >>"$SOAK_CALLS"
exec /usr/bin/osslsigncode "$@"
EOF
chmod 755 "$work/bin/osslsigncode"

(cd sample && javac -d "$work/classes" src/demo/*.java 2>/dev/null && \
  jar --create --file "$work/app.jar" --main-class demo.Hello -C "$work/classes" .) || {
  echo "sign_soak: cannot build the sample jar" >&2; exit 1; }
"$corvanel" wrap --jar "$work/app.jar" --out "$work/app.exe" --set min_version= >/dev/null

# One signing: prints "ok CALLS" or "failed CALLS MESSAGE".
sign_once() {
  local dir="$1" cert="$2" key="$3" n="$4"
  local calls="$dir/calls.$n"
  : >"$calls"
  if out="$(SOAK_CALLS="$calls" PATH="$work/bin:$PATH" \
    "$corvanel" sign "$work/app.exe" --out "$dir/signed.$n.exe" --cert "$cert" --key "$key" 2>&1)"; then
    echo "ok $(wc -l <"$calls")"
  else
    echo "failed $(wc -l <"$calls") $out"
  fi
  rm -f "$calls" "$dir/signed.$n.exe"
}
export -f sign_once
export work corvanel

printf '%-10s %9s %8s %s\n' "key" "signings" "failed" "signer calls per file (calls: files)"
for type in rsa:2048 ec:P-256 ec:P-384 ec:P-521; do
  dir="$work/${type/:/-}"
  mkdir -p "$dir"
  : >"$dir/results"
  for ((group = 0; group * per_cert < signings; group++)); do
    if [ "${type%%:*}" = rsa ]; then
      new_key=(-newkey rsa:2048)
    else
      new_key=(-newkey ec -pkeyopt "ec_paramgen_curve:${type#*:}")
    fi
    openssl req -x509 "${new_key[@]}" -nodes -keyout "$dir/key.$group" -out "$dir/cert.$group" \
      -days 2 -subj "/CN=Soak $type $group" -addext extendedKeyUsage=codeSigning 2>/dev/null
    count=$(( signings - group * per_cert < per_cert ? signings - group * per_cert : per_cert ))
    seq 1 "$count" | xargs -P "$jobs" -I{} bash -c \
      "sign_once '$dir' '$dir/cert.$group' '$dir/key.$group' $group.{}" >>"$dir/results"
  done
  failed=$(grep -c '^failed' "$dir/results" || true)
  histogram=$(awk '{print $2}' "$dir/results" | sort -n | uniq -c | awk '{printf "%s: %s  ", $2, $1}')
  printf '%-10s %9s %8s %s\n' "$type" "$signings" "$failed" "$histogram"
  grep '^failed' "$dir/results" | head -3 | sed 's/^/  /' || true
done
