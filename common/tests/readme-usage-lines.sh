#!/usr/bin/env bash
# The usage lines the READMEs show are the ones the programs print, and the
# index lists every staged program's.
#   readme-usage-lines.sh INDEX.md FOLDER... -- README.md...
set -uo pipefail
index=$1
shift
folders=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do folders+=("$1"); shift; done
shift
unset DISPLAY WAYLAND_DISPLAY PROJECT_PRESENTER
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WIN_ROOT=$work/root WIN_MACHINE=desktop WIN_REGISTRY=$work/hive
mkdir -p "$WIN_ROOT"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

program_path() {  # NAME
  for folder in "${folders[@]}"; do
    [ -x "$folder/$1" ] && { echo "$folder/$1"; return; }
  done
}

# Every usage line of a README against its program's --help.
for readme in "$index" "$@"; do
  grep -E '^ *(Usage|   or): ' "$readme" | sed -E 's/^    (Usage: )/\1/' | while IFS= read -r line; do
    name=$(echo "$line" | awk '{print $2}')
    program=$(program_path "$name")
    if [ -z "$program" ]; then
      echo "FAIL $readme: no staged program $name"
      continue
    fi
    timeout 60 "$program" --help < /dev/null 2> /dev/null | grep -qxF -- "$line" ||
      echo "FAIL $readme: $name does not print: $line"
  done
done > "$work/readmes"
cat "$work/readmes"
failures=$(grep -c '^FAIL' "$work/readmes")

# The index holds every staged program's first usage line.
count=0
for folder in "${folders[@]}"; do
  for program in "$folder"/*; do
    [ -f "$program" ] && [ -x "$program" ] && [ ! -L "$program" ] || continue
    case $program in *.so | *.so.* | *.dll) continue ;; esac
    head -c 4 "$program" | grep -q $'^\x7fELF' || continue
    count=$((count + 1))
    usage=$(timeout 60 "$program" --help < /dev/null 2> /dev/null | head -1)
    grep -qxF -- "$usage" "$index" || fail "$index lacks '$usage' of $(basename "$program")"
  done
done
echo "$count programs, $failures usage lines wrong or missing"
[ $count -gt 0 ] && [ $failures -eq 0 ]
