#!/bin/sh
# The tools that draw or analyse a trace refuse the traces the trace model
# calls unusable or the reader refuses, each with the reason, and write
# nothing.
# Arguments: sor2pdf soranalyse sor2png hostile-folder
set -e
sor2pdf=$1
soranalyse=$2
sor2png=$3
hostile=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
refused() {
  # $1 text the message must hold, then the command
  text=$1
  shift
  if "$@" > /dev/null 2> "$dir/err"; then echo "accepted: $*"; exit 1; fi
  grep -q "$text" "$dir/err" || { echo "message of $*:"; cat "$dir/err"; exit 1; }
  [ -z "$(ls -A "$dir/out")" ] || { echo "wrote for $*:"; ls "$dir/out"; exit 1; }
}
mkdir "$dir/out"
for case in "sor2pdf-slow-NPPW-max.sor:declares 2147483647 points but holds 11776" \
            "sor2pdf-nan-report-GI0.sor:no group index" \
            "sor2pdf-ubsan-TLenUnit-FormatRounded.sor:no group index" \
            "points-over-limit.sor:1000001 points in a group, more than the 1000000"; do
  trace=$hostile/${case%%:*}
  text=${case#*:}
  refused "$text" "$sor2pdf" -o "$dir/out/r.pdf" "$trace"
  refused "$text" "$soranalyse" "$trace" "$dir/out/a.sor"
  refused "$text" "$sor2png" "$trace" --out "$dir/out"
done
echo ok
