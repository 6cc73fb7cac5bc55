#!/bin/sh
# The manual check fails on a manual that lost text: three small pages
# (ligatures, a list, a table, an entity and code at their ends) make a
# manual the check passes; the same pages with a raw "<reason>" on the first,
# which the PDF build reads as a tag that swallows the rest, make one it
# refuses, naming the blank page and the pages whose last paragraphs are gone. Skipped (77)
# without poppler-utils.
#
#   check_manual_case.sh <sonquill_manual_pdf> <sonquill_manual_check> <work folder>
set -eu
make=$1
check=$2
work=$3
command -v pdftotext >/dev/null 2>&1 || { echo "SKIP: pdftotext is not installed (poppler-utils)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
cat >20-b.md <<'PAGE'
# Second chapter

| key | value |
|---|---|
| a | the first row |
| b | the last row of the table, long enough to wrap in its cell of the table |
PAGE
cat >30-c.md <<'PAGE'
# Third chapter

Text with &lt;file&gt; and `<code>` in it.
PAGE
page_a() {
  cat <<PAGE
# First chapter

A file of the first chapter, with a fine flow of official offices$1. It runs
over more than one line so that the line breaks of the PDF come between its
words, and it ends in a list:

- one item
- the last item, efficient and final
PAGE
}
# Builds the manual of the three pages and checks it; prints what the check
# found, ends with its status.
build_and_check() {
  "$make" manual.pdf Case - 10-a.md 20-b.md 30-c.md
  pdftotext -enc UTF-8 manual.pdf manual.txt
  "$check" manual.txt 10-a.md 20-b.md 30-c.md
}

page_a "" >10-a.md
if ! found=$(build_and_check); then
  echo "FAIL: the check refused a whole manual:"
  echo "$found"
  exit 1
fi
page_a ' ("Can not open <reason>")' >10-a.md
if found=$(build_and_check); then
  echo "FAIL: the check passed a manual that lost its text after a raw tag"
  exit 1
fi
echo "$found"
for page in 20-b.md 30-c.md; do
  printf '%s\n' "$found" | grep -q "last paragraph of $page is not in the manual" ||
    { echo "FAIL: the check did not name $page"; exit 1; }
done
printf '%s\n' "$found" | grep -q "page 2 holds no text besides its page number" ||
  { echo "FAIL: the check did not name the blank page"; exit 1; }
echo "the check passes the whole manual and names the pages a raw tag swallowed"
