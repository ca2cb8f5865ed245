#!/usr/bin/env bash
# Every program staged in the given folders answers --help (the usage on
# standard output, exit 0), --version (its name and the tree's version,
# exit 0) and an unknown option (one line saying so and the hint on
# standard error, exit 2), without opening a window.
#   staged-tools-answer.sh VERSION FOLDER...
set -uo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display and a machine of its own: a program that opened a window
# instead of answering would wait and be ended by the guard below.
unset DISPLAY WAYLAND_DISPLAY PROJECT_PRESENTER
export WIN_ROOT=$work/root WIN_MACHINE=desktop WIN_REGISTRY=$work/hive WIN_CLOCK=virtual
mkdir -p "$WIN_ROOT"

failures=0 count=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }

run() {  # PROGRAM ARG: $out, $err, $rc
  timeout 60 "$1" "$2" > "$work/out" 2> "$work/err" < /dev/null
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

check() {  # PROGRAM
  local program=$1 name
  name=$(basename "$program")
  count=$((count + 1))

  run "$program" --help
  if [ $rc -eq 124 ]; then
    fail "$name" "--help did not answer (a window opened?)"
    return
  fi
  [ $rc -eq 0 ] || fail "$name" "--help: exit $rc: $err"
  [ -z "$err" ] || fail "$name" "--help wrote to standard error: $err"
  [[ $out == "Usage: $name"* ]] || fail "$name" "--help does not start with 'Usage: $name': ${out%%$'\n'*}"
  grep -q -- '^ .*--help  ' "$work/out" || fail "$name" "--help lists no --help line"
  grep -q -- '^ .*--version  ' "$work/out" || fail "$name" "--help lists no --version line"
  grep -A1 '^Example:$' "$work/out" | tail -1 | grep -q "^  $name\( \|$\)" ||
    fail "$name" "--help shows no example of $name"
  # Where a program's own switches take -h, only --help is the help.
  if grep -q -- '^  -h, --help  ' "$work/out"; then
    local help=$out
    run "$program" -h
    [ $rc -eq 0 ] && [ "$out" = "$help" ] || fail "$name" "-h is not the same as --help (exit $rc)"
  fi

  run "$program" --version
  [ $rc -eq 0 ] || fail "$name" "--version: exit $rc: $err"
  [ "$out" = "$name $version" ] || fail "$name" "--version printed '$out', not '$name $version'"
  [ -z "$err" ] || fail "$name" "--version wrote to standard error: $err"

  run "$program" --no-such-option
  [ $rc -eq 2 ] || fail "$name" "an unknown option: exit $rc, not 2"
  [ -z "$out" ] || fail "$name" "an unknown option wrote to standard output: $out"
  [ "$err" = "$name: unknown option '--no-such-option'"$'\n'"Try '$name --help'." ] ||
    fail "$name" "an unknown option answered: $err"
}

for folder in "$@"; do
  for program in "$folder"/*; do
    # Programs only: the libraries and data beside them are not asked.
    # A link is another name of a program asked already.
    [ -f "$program" ] && [ -x "$program" ] && [ ! -L "$program" ] || continue
    case $program in *.so | *.so.* | *.dll) continue ;; esac
    head -c 4 "$program" | grep -q $'^\x7fELF' || continue
    check "$program"
  done
done
echo "$count programs asked, $failures answers wrong"
[ $count -gt 0 ] && [ $failures -eq 0 ]
