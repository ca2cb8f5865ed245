#!/usr/bin/env bash
# cloud-login against cloudsim over loopback HTTPS with a test authority:
# the dialog through winrun, the stored credentials, each bad certificate
# (refused before a request goes out), forgetting, and a refused retry.
#   cloud-login-run.sh TOOLS_DIR SCRIPT_DIR OUT_DIR [--show]
# --show runs the dialogs in winrun's presenter (needs a display).
set -euo pipefail
tools=$1 scripts=$2 out=$3
show=${4:-}
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "cloud-login-run: $*" >&2; exit 1; }

root=$work/root
mkdir -p "$root/C/pki" "$out"
printf 'ada@example.invalid fixture-pass-1\n' > "$work/users"
settings="$root/C/Users/${USER:-user}/AppData/Roaming/Lumivex"
mkdir -p "$settings"
printf '[Cloud]\r\nCloudCAFile=C:\\pki\\ca.pem\r\n' > "$settings/Cloud.ini"

start_sim() {  # KIND
  rm -f "$root/C/pki/port"
  "$tools/cloudsim" --folder "$root/C/pki" --users "$work/users" --certificate "$1" > "$work/sim-$1.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$root/C/pki/port" ] && break; sleep 0.05; done
  [ -s "$root/C/pki/port" ] || fail "cloudsim did not start"
  port=$(cat "$root/C/pki/port")
}
stop_sim() { kill "$sim_pid"; wait "$sim_pid" || true; sim_pid=; }
login() {  # ARGS... : output in $work/login.out, exit code in $rc
  set +e
  WIN_ROOT=$root WIN_MACHINE=desktop timeout 60 "$tools/cloud-login" "$@" > "$work/login.out" 2>&1
  rc=$?
  set -e
}

start_sim good
"$tools/winrun" $show --root "$root" --machine desktop --out "$out" --script "$scripts/login.winrun" \
  "$tools/cloud-login" "localhost:$port" | tee "$work/winrun.out"
grep -q "Session cookie: received." "$work/winrun.out" || fail "no session cookie in the first sign-in"

login "localhost:$port"
[ $rc -eq 0 ] || fail "stored credentials did not sign in: $(cat "$work/login.out")"
grep -q "Signed in as ada@example.invalid" "$work/login.out" || fail "unexpected output: $(cat "$work/login.out")"
grep -q "Session cookie: received." "$work/login.out" || fail "no session cookie with the stored credentials"
if grep -q "fixture-pass-1" "$work/login.out" "$work/sim-good.log"; then fail "a password was printed"; fi
grep -Eq "DOTNETNUKE=[0-9A-F]{8}" "$work/login.out" "$work/sim-good.log" && fail "a cookie value was printed"
stop_sim

for kind in wrong-name expired other-ca; do
  start_sim $kind
  login "localhost:$port"
  [ $rc -eq 1 ] || fail "$kind: exit code $rc: $(cat "$work/login.out")"
  grep -q "^Sign-in failed: " "$work/login.out" || fail "$kind: $(cat "$work/login.out")"
  stop_sim
  grep -q "POST" "$work/sim-$kind.log" && fail "$kind: a request reached the server"
  echo "$kind: $(head -1 "$work/login.out")"
done

start_sim good
login "localhost:$port" --forget
[ $rc -eq 0 ] && grep -q "Stored credentials forgotten." "$work/login.out" || fail "forget: $(cat "$work/login.out")"
"$tools/winrun" $show --root "$root" --machine desktop --out "$out" --script "$scripts/retry.winrun" \
  "$tools/cloud-login" "localhost:$port" | tee "$work/winrun.out"
grep -q "Cancelled." "$work/winrun.out" || fail "the retry did not end cancelled"
grep -q "Login -> 200$" "$work/sim-good.log" || fail "the wrong password was not refused by the service"
stop_sim
echo "cloud-login-run: passed"
