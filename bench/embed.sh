#!/usr/bin/env bash
# Embedder run time for a 20 MB front-end folder: from scratch, again with nothing changed,
# and after one page changed. Usage: bench/embed.sh <build folder>
set -euo pipefail
build=$(realpath "${1:?build folder}")
tool="$build/tools/embed/shell_embed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
site="$work/site"
mkdir -p "$site/_expo/static/js/web" "$site/assets/images" "$site/assets/fonts" "$site/(tabs)"

# Deterministic content: script text from a counter, binary files from AES-CTR over zeros.
seq 1 170000 | awk '{printf "function f%d(a){return a*%d+\"item-%d\";}\n",$1,$1%97,$1*7}' \
  > "$site/_expo/static/js/web/entry.js"
noise() { head -c "$2" /dev/zero | openssl enc -aes-128-ctr -nosalt -K "$1" -iv 0 2>/dev/null; }
for i in $(seq 1 6); do noise "0$i" 1000000 > "$site/assets/images/photo-$i.jpg"; done
for i in $(seq 1 4); do noise "1$i" 600000 > "$site/assets/fonts/font-$i.ttf"; done
for i in $(seq 1 48); do
  seq 1 1500 | awk -v p="$i" '{printf "<div class=\"row-%d\">page %d line %d</div>\n",$1%13,p,$1}' \
    > "$site/page-$i.html"
done
cp "$site/page-1.html" "$site/index.html"
cp "$site/page-2.html" "$site/(tabs)/index.html"
bytes=$(du -sb "$site" | cut -f1)

seconds() { local s e; s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN { printf "%.2f", e - s }'; }
echo "folder: $bytes bytes, $(find "$site" -type f | wc -l) files"
echo "from scratch:        $(seconds "$tool" "$site" "$work/out" bench_table) s"
echo "nothing changed:     $(seconds "$tool" "$site" "$work/out" bench_table) s"
echo "<p>changed</p>" >> "$site/page-3.html"
echo "one page changed:    $(seconds "$tool" "$site" "$work/out" bench_table) s"
echo "stored: $(stat -c %s "$work/out.bin") bytes"
