#!/bin/sh
# pdf2sor on reports it cannot take apart: a clear message, a non-zero exit,
# nothing written, and an earlier file of the same name left alone.
# Arguments: pdf2sor hostile-folder
set -e
pdf2sor=$1
hostile=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
refused() {
  # $1 report, $2 text the message must hold
  if "$pdf2sor" -d "$dir/out" "$1" 2> "$dir/err" > "$dir/names"; then
    echo "accepted $1"; exit 1
  fi
  grep -q "$2" "$dir/err" || { echo "message for $1:"; cat "$dir/err"; exit 1; }
  [ ! -s "$dir/names" ] || { echo "listed files for $1"; exit 1; }
}
mkdir "$dir/out"
printf 'old trace' > "$dir/out/b1.sor"
# 40 files naming one stream: the document's inflating budget runs out.
refused "$hostile/pdf2sor-5GB-from-133KB.pdf" "in total"
# One stream of about 1 GB: over the per-file cap.
refused "$hostile/pdf2sor-podofo-leak-bomb-1g.pdf" "larger than"
# A deflated trace cut short (17,966 of its 25,987 declared bytes come out).
refused "$hostile/pdf2sor-truncated-flate-accepted.pdf" "cut short"
# 5,000 entries of one name: over the bound, no file written.
refused "$hostile/pdf2sor-5000-same-name-17s.pdf" "more than"
# Six names, one too long to be a file name: none of the five others stays.
refused "$hostile/pdf2sor-names-odd.pdf" "File name too long"
# A trace of more points in a group than a trace file holds, which every
# tool that reads traces refuses.
refused "$hostile/pdf2sor-trace-over-point-limit.pdf" "big.sor: the trace has 1000001 points in a group, more than the 1000000"
# A PDF without embedded files, and a file that is not there.
printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R /Size 3 >>\n%%%%EOF\n' > "$dir/empty.pdf"
if "$pdf2sor" -d "$dir/out" "$dir/empty.pdf" 2> "$dir/err"; then echo "accepted empty.pdf"; exit 1; fi
grep -q "holds no embedded files\|not a readable PDF" "$dir/err"
refused "$dir/missing.pdf" "cannot read"
[ "$(cat "$dir/out/b1.sor")" = "old trace" ]
[ "$(ls -A "$dir/out")" = "b1.sor" ]
# The odd names, the one too long made short: each listed on a line of its own,
# the one with a newline quoted, all written.
mkdir "$dir/odd"
"$pdf2sor" -d "$dir/odd" "$hostile/pdf2sor-names-odd-writable.pdf" > "$dir/names" 2> "$dir/err" || {
  cat "$dir/err"; exit 1; }
printf '%s\n' '-rf.sor' '"a\nb.sor"' '.hidden.sor' 'x.sor' '~' '*' > "$dir/expected"
cmp "$dir/names" "$dir/expected" || { cat "$dir/names"; exit 1; }
[ "$(find "$dir/odd" -mindepth 1 -printf x | wc -c)" = 6 ]
[ -f "$dir/odd/a
b.sor" ] && [ -f "$dir/odd/-rf.sor" ] && [ -f "$dir/odd/*" ]
echo ok
