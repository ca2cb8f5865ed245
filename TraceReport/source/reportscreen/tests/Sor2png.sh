#!/bin/sh
# Sor2png.sh SOR2PNG SORGEN LINKS_DIR: a brief report of two traces at 150
# dots per inch gives PNG pages; bad input fails with a message.
set -eu
tool=$1
sorgen=$2
links=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$sorgen" --date 1000000000 "$links/short-1550-noisy.link" "$work/a.sor" >/dev/null
"$sorgen" --date 1000000000 "$links/close-events-1550.link" "$work/b.sor" >/dev/null
mkdir "$work/out"
"$tool" "$work/a.sor" "$work/b.sor" --brief --dpi 150 --out "$work/out" >/dev/null
signature=$(head -c 8 "$work/out/page-001.png" | od -An -tx1 | tr -d ' \n')
[ "$signature" = "89504e470d0a1a0a" ] || { echo "page-001.png is no PNG"; exit 1; }
"$tool" "$work/a.sor" --full --out "$work/out" >/dev/null
[ -s "$work/out/page-001.png" ] || { echo "no page of the full report"; exit 1; }
# A file that is no trace, a bad resolution and no input are refused.
printf 'not a trace' > "$work/bad.sor"
if "$tool" "$work/bad.sor" --out "$work/out" 2>/dev/null; then echo "bad trace accepted"; exit 1; fi
if "$tool" "$work/a.sor" --dpi 0 --out "$work/out" 2>/dev/null; then echo "dpi 0 accepted"; exit 1; fi
if "$tool" 2>/dev/null; then echo "no input accepted"; exit 1; fi
exit 0
