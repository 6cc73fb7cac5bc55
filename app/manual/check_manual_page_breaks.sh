#!/bin/sh
# The manual check holds wherever pages break and lines wrap. Fonts differ
# between machines, and with them where a line wraps and where a page
# breaks; a table row split by a page break reads back from pdftotext with
# its cells in pieces and out of order. So one language's manual is built
# again on smaller pages than A4, narrower so that table cells wrap more and
# lower so that pages break often, each read back with "pdftotext -layout"
# and checked as the built manuals are (sonquill_manual_check): every page
# holds text, and the text of every block of every Markdown page is found in
# order.
# The page sizes are taken from the list below in turn, at least two of
# them, until every table of the manual has had a row split by a page break
# (the text of one row on two pages) on one of them; the test names, for
# each table, the sizes that split one of its rows. It fails on a manual
# that fails the check, and on a table that no size split.
# Skipped (77) without poppler-utils.
#
#   check_manual_page_breaks.sh <sonquill_manual_pdf> <sonquill_manual_check> <work folder> <docs/manual>
#                               <en|zh_CN> <title> <font family or ->
set -eu
make=$1
check=$2
work=$3
source=$4
lang=$5
title=$6
font=$7
command -v pdftotext >/dev/null 2>&1 || { echo "SKIP: pdftotext is not installed (poppler-utils)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# shellcheck disable=SC2012,SC2046
set -- $(ls "$source/$lang"/*.md | LC_ALL=C sort)

status=0
tried=0
: >tables  # every table found, as "page.md:line"
: >splits  # "page.md:line size" for each size that split a row of the table
# Width x height in millimetres. The narrow ones let the cells of the
# short tables wrap, so that a page break can fall inside a row; with the
# fonts tools/install-deps brings the first two split a row of every table,
# and the others are there for fonts that wrap the cells otherwise (with
# each of the other fonts tried, the first three did). Narrower pages leave
# a cell too little room for its longest word.
for size in 100x140 140x150 100x120 120x110 130x130 125x160 135x120 150x115; do
  "$make" --page "$size" manual.pdf "$title" "$font" "$@"
  pdftotext -layout -enc UTF-8 manual.pdf manual.txt
  tried=$((tried + 1))
  if ! found=$("$check" --breaks manual.txt "$@"); then
    printf '%s\n' "$found" | grep -v ': a table ' | sed "s|^|FAIL ($lang, $size mm pages): |"
    status=1
    break
  fi
  printf '%s\n' "$found" | sed -n 's/: a table .*//p' >>tables
  printf '%s\n' "$found" | sed -n "s/: a table with a row split by a page break\$/ $size/p" >>splits
  LC_ALL=C sort -u tables -o tables
  echo "$lang, $size mm pages: $(printf '%s\n' "$found" | tail -n 1)"
  [ "$tried" -ge 2 ] && [ -z "$(cut -d' ' -f1 splits | LC_ALL=C sort -u | LC_ALL=C comm -23 tables -)" ] && break
done
[ "$status" -eq 0 ] || exit 1

while IFS= read -r table; do
  sizes=$(awk -v table="$table" '$1 == table { printf "%s ", $2 }' splits)
  if [ -n "$sizes" ]; then
    echo "$table: a row split by a page break on $sizes(mm)"
  else
    echo "FAIL ($lang): no page size split a row of the table $table"
    status=1
  fi
done <tables
[ "$status" -eq 0 ] &&
  echo "$lang: the manual is whole on $tried page sizes, and each of its $(wc -l <tables) tables had a row split by a page break"
exit "$status"
