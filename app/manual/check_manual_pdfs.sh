#!/bin/sh
# The two built manuals open in a PDF reader (pdfinfo reads them, one page
# or more) and the Chinese one holds Chinese text. Skipped (77) without
# poppler-utils.
set -eu
dir=$1
for tool in pdfinfo pdftotext; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian package poppler-utils)"
    exit 77
  fi
done
for pdf in AT_Manual_e.pdf AT_Manual_c.pdf; do
  info=$(pdfinfo "$dir/$pdf") || { echo "FAIL: pdfinfo cannot read $pdf"; exit 1; }
  pages=$(printf '%s\n' "$info" | sed -n 's/^Pages: *//p')
  [ "${pages:-0}" -ge 2 ] || { echo "FAIL: $pdf has ${pages:-no} pages"; exit 1; }
done
pdftotext -enc UTF-8 "$dir/AT_Manual_e.pdf" - | grep -q "Save As" || { echo "FAIL: the English manual lacks its text"; exit 1; }
# "用户手册" (user manual) and "另存为" (Save As) as the reader extracts them.
text=$(pdftotext -enc UTF-8 "$dir/AT_Manual_c.pdf" -)
printf '%s' "$text" | grep -q "用户手册" || { echo "FAIL: no Chinese text in AT_Manual_c.pdf"; exit 1; }
printf '%s' "$text" | grep -q "另存为" || { echo "FAIL: the Chinese manual lacks its chapters"; exit 1; }
# The Japanese and Korean interfaces open the English manual under their names.
for pdf in AT_Manual_j.pdf AT_Manual_k.pdf; do
  cmp -s "$dir/AT_Manual_e.pdf" "$dir/$pdf" || { echo "FAIL: $pdf is not the English manual"; exit 1; }
done
echo "both manuals read; the Chinese one holds Chinese text; j and k are the English one"
