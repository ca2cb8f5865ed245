#!/bin/sh
# Every trace of the other makers' folder goes into a report and comes back
# out of it as a sound file: its checksum fits the bytes embedded.
# Arguments: sor2pdf pdf2sor sordump interop-folder
set -e
sor2pdf=$1
pdf2sor=$2
sordump=$3
interop=$4
[ -d "$interop" ] || { echo "the other makers' traces are missing: $interop"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
count=0
for trace in "$interop"/*.sor; do
  name=$(basename "$trace")
  rm -rf "$dir/out" && mkdir "$dir/out"
  "$sor2pdf" -o "$dir/r.pdf" "$trace"
  "$pdf2sor" -d "$dir/out" "$dir/r.pdf" > /dev/null
  "$sordump" "$dir/out/$name" > /dev/null 2> "$dir/err"
  if grep -q "checksum" "$dir/err"; then echo "$name:"; cat "$dir/err"; exit 1; fi
  count=$((count + 1))
done
[ $count -ge 3 ] || { echo "only $count traces in $interop"; exit 1; }
echo ok
