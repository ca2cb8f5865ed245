#!/bin/sh
# sor2pdf then pdf2sor: the traces come out as they went in.
# Arguments: sor2pdf pdf2sor trace...
set -e
sor2pdf=$1
pdf2sor=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for mode in --full --brief; do
  "$sor2pdf" $mode -o "$dir/report.sor.pdf" "$@"
  # Every font of the report is embedded (pdffonts: the fifth column from the right).
  pdffonts "$dir/report.sor.pdf" | awk 'NR > 2 { n++; if ($(NF-4) != "yes") bad++ } END { exit !(n > 0 && bad == 0) }'
  mkdir "$dir/out"
  "$pdf2sor" -d "$dir/out" "$dir/report.sor.pdf" > "$dir/names"
  for trace in "$@"; do
    name=$(basename "$trace")
    grep -qx "$name" "$dir/names"
    cmp "$trace" "$dir/out/$name"
  done
  rm -rf "$dir/out"
done
# Refusals: no input, a file that is no trace, a file that is no PDF.
if "$sor2pdf" -o "$dir/x.pdf" 2>/dev/null; then exit 1; fi
printf 'not a trace' > "$dir/bad.sor"
if "$sor2pdf" -o "$dir/x.pdf" "$dir/bad.sor" 2>/dev/null; then exit 1; fi
if "$pdf2sor" -d "$dir" "$dir/bad.sor" 2>/dev/null; then exit 1; fi
echo ok
