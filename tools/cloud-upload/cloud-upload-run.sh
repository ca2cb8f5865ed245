#!/usr/bin/env bash
# cloud-upload against cloudsim over loopback HTTPS: a synthetic trace into
# a new collection (signing in through the login dialog, driven by winrun),
# a second one into that collection with the stored credentials, an empty
# collection name refused, and the archives the service kept checked
# against the trace bytes; then the upload window (--form) against a slow
# service, its views photographed.
#   cloud-upload-run.sh TOOLS_DIR SCRIPT_DIR LINK OUT_DIR [--show]
set -euo pipefail
tools=$1 scripts=$2 link=$3 out=$4
show=${5:-}
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "cloud-upload-run: $*" >&2; exit 1; }

root=$work/root
mkdir -p "$root/C/pki" "$root/C/traces" "$out"
printf 'ada@example.invalid fixture-pass-1\n' > "$work/users"
settings="$root/C/Users/${USER:-user}/AppData/Roaming/Lumivex"
mkdir -p "$settings"
printf '[Cloud]\r\nCloudCAFile=C:\\pki\\ca.pem\r\n' > "$settings/Cloud.ini"
# The machine's XML DOM, registered as its installer would.
WIN_ROOT=$root WIN_MACHINE=desktop "$tools/regsvr32" /s "$tools/../system/msxml6.so"
"$tools/sorgen" --seed 7 --date 1767225600 "$link" "$root/C/traces/Span A.sor" > /dev/null
"$tools/sorgen" --seed 8 --date 1767225600 "$link" "$root/C/traces/Span B.sor" > /dev/null

"$tools/cloudsim" --folder "$root/C/pki" --users "$work/users" > "$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$root/C/pki/port" ] && break; sleep 0.05; done
[ -s "$root/C/pki/port" ] || fail "cloudsim did not start"
port=$(cat "$root/C/pki/port")
upload() {  # ARGS... : output in $work/upload.out, exit code in $rc
  set +e
  WIN_ROOT=$root WIN_MACHINE=desktop timeout 60 "$tools/cloud-upload" "$@" > "$work/upload.out" 2>&1
  rc=$?
  set -e
}

"$tools/winrun" $show --root "$root" --machine desktop --out "$out" --script "$scripts/upload.winrun" \
  "$tools/cloud-upload" 'C:\traces\Span A.sor' --server "localhost:$port" --collection "Survey 2026" \
  | tee "$work/winrun.out"
grep -q 'uploaded successfully into the new collection "Survey 2026"' "$work/winrun.out" || fail "first upload"

upload 'C:\traces\Span B.sor' --server "localhost:$port" --collection "survey 2026"
[ $rc -eq 0 ] || fail "second upload: $(cat "$work/upload.out")"
grep -q 'into the collection "survey 2026"' "$work/upload.out" || fail "second upload: $(cat "$work/upload.out")"
cat "$work/upload.out"

upload 'C:\traces\Span B.sor' --server "localhost:$port" --collection ""
[ $rc -eq 2 ] || fail "an empty collection name was not refused (exit code $rc): $(cat "$work/upload.out")"

upload 'C:\traces\Span B.sor' --server "localhost:$port"
[ $rc -eq 0 ] && grep -q "1 collection(s)" "$work/upload.out" || fail "list: $(cat "$work/upload.out")"

kill "$sim_pid"; wait "$sim_pid" || true; sim_pid=
cat "$work/sim.log"
[ "$(grep -c '^cloudsim: collection ' "$work/sim.log")" -eq 1 ] || fail "not exactly one collection made"
[ "$(grep -c 'in 1 collection(s)$' "$work/sim.log")" -eq 2 ] || fail "not both files linked"
if grep -q "fixture-pass-1" "$work/sim.log" "$work/upload.out"; then fail "a password was printed"; fi
for trace in "Span A" "Span B"; do
  found=
  for zip in "$root/C/pki/files/"*.zip; do
    if unzip -p "$zip" "$trace.sor" 2>/dev/null | cmp -s - "$root/C/traces/$trace.sor"; then found=1; fi
  done
  [ -n "$found" ] || fail "no archive holds the bytes of $trace.sor"
done
leftover=$(find "$root/C/Users" -path '*Quendor/Lumivex/*' -type f | wc -l)
[ "$leftover" -eq 0 ] || fail "$leftover temporary file(s) left"

# The upload window against a fresh, slow service: a new collection named
# and a renamed trace put into it; then the window again with that
# collection listed, a taken name refused, signing out and in.
rm -rf "$root/C/pki/files" "$root/C/pki/port"
"$tools/cloudsim" --folder "$root/C/pki" --users "$work/users" --slow 700 > "$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$root/C/pki/port" ] && break; sleep 0.05; done
[ -s "$root/C/pki/port" ] || fail "cloudsim did not start again"
port=$(cat "$root/C/pki/port")
cp "$root/C/traces/Span A.sor" "$root/C/traces/Span A.dat"
form() {  # SCRIPT FILE
  "$tools/winrun" $show --root "$root" --machine desktop --out "$out" --script "$scripts/$1.winrun" \
    "$tools/cloud-upload" "$2" --server "localhost:$port" --form || fail "$1"
}
form form-new 'C:\traces\Span A.sor'
form form-existing 'C:\traces\Span A.sor'
form form-unknown 'C:\traces\Span A.dat'
kill "$sim_pid"; wait "$sim_pid" || true; sim_pid=
form form-offline 'C:\traces\Span A.sor'
cat "$work/sim.log"
[ "$(grep -c '^cloudsim: collection .*"Survey 2026"$' "$work/sim.log")" -eq 1 ] || fail "the form made no collection"
grep -q 'SorFile .* "Span A east", .* in 1 collection(s)$' "$work/sim.log" || fail "the renamed trace was not linked"
[ "$(grep -c ' zip bytes' "$work/sim.log")" -eq 1 ] || fail "not exactly one file from the form"
zip=$(ls "$root/C/pki/files/"*.zip)
# The whole listing is read: grep -q would end the pipe early, and unzip's
# broken pipe fails the line under pipefail.
unzip -l "$zip" | grep ' Span A east$' > /dev/null || fail "the archive does not hold Span A east"
# The trace as the window holds it, written again: the file's own bytes.
unzip -p "$zip" "Span A east" | cmp -s - "$root/C/traces/Span A.sor" || fail "the archive's trace differs from the file"
echo "cloud-upload-run: passed"
