#!/bin/sh
# Every built manual is whole: it opens in a PDF reader, each of its pages
# holds text besides its page number, and the text of every block of each of
# its Markdown pages (headings, paragraphs, list items, table cells, code),
# read from the Markdown source without the PDF tool's Markdown importer, is
# in its text as "pdftotext -layout" extracts it, in order
# (sonquill_manual_check, which names the page, the line and the text from
# where it stops being found). -layout writes each page's lines top to
# bottom, so the lines of a table cell come in their order; without it
# pdftotext may move a word of a cell onto the line of the cell beside it,
# before the lines above it in its own cell. The Chinese manual holds
# Chinese text; the Japanese and Korean interfaces open the English manual
# under their names. Skipped (77) without poppler-utils.
#
#   check_manual_pdfs.sh <program folder> <sonquill_manual_check> <docs/manual>
set -eu
dir=$1
check=$2
pages=$3
for tool in pdfinfo pdftotext; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian package poppler-utils)"
    exit 77
  fi
done
text=$(mktemp)
trap 'rm -f "$text"' EXIT
status=0
# The manual of each language, and the Markdown folder it is made from.
for pair in AT_Manual_e.pdf:en AT_Manual_j.pdf:en AT_Manual_k.pdf:en AT_Manual_c.pdf:zh_CN; do
  pdf=${pair%%:*}
  lang=${pair#*:}
  info=$(pdfinfo "$dir/$pdf") || { echo "FAIL: pdfinfo cannot read $pdf"; exit 1; }
  count=$(printf '%s\n' "$info" | sed -n 's/^Pages: *//p')
  [ "${count:-0}" -ge 2 ] || { echo "FAIL: $pdf has ${count:-no} pages"; exit 1; }
  pdftotext -layout -enc UTF-8 "$dir/$pdf" "$text" || { echo "FAIL: pdftotext cannot read $pdf"; exit 1; }
  # shellcheck disable=SC2046
  if ! found=$("$check" "$text" $(ls "$pages/$lang"/*.md | LC_ALL=C sort)); then
    printf '%s\n' "$found" | sed "s|^|FAIL: $pdf: |"
    status=1
  else
    echo "$pdf ($lang): $found"
  fi
done
# "用户手册" (user manual) and "另存为" (Save As) as the reader extracts them.
pdftotext -enc UTF-8 "$dir/AT_Manual_c.pdf" "$text"
grep -q "用户手册" "$text" || { echo "FAIL: no Chinese text in AT_Manual_c.pdf"; status=1; }
grep -q "另存为" "$text" || { echo "FAIL: the Chinese manual lacks its chapters"; status=1; }
for pdf in AT_Manual_j.pdf AT_Manual_k.pdf; do
  cmp -s "$dir/AT_Manual_e.pdf" "$dir/$pdf" || { echo "FAIL: $pdf is not the English manual"; status=1; }
done
[ "$status" -eq 0 ] && echo "every manual holds text on every page and the text of every page it is made from"
exit "$status"
