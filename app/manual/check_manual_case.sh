#!/bin/sh
# The manual check fails on a manual that lost text, naming the page: a
# table of planted pages, built into PDFs by the manual tool and read back
# with pdftotext as the manuals' test does. Three pages: the first whole
# (ligatures, lists, a table with a wrapping cell, entities, code, a link,
# an image), a middle one and the last. Each form of raw HTML is planted on
# the middle page and on the last page: a tag in a paragraph ("<file>"), a
# tag in an outer list item's paragraph after a nested list, a comment, a
# processing instruction, a declaration and a CDATA section. The PDF build
# drops the last four and keeps the text around them, so they share one
# PDF; a tag drops all that follows it, so each of its two forms has a PDF
# with it on the middle page and one with it ending the last page. For each
# PDF the check must fail, name each plant with its page and line and the
# text from the plant on, and never name the whole first page; a tag on the
# middle page leaves the last PDF page blank, which it must name too.
# Skipped (77) without poppler-utils.
#
#   check_manual_case.sh <sonquill_manual_pdf> <sonquill_manual_check> <work folder> <en|zh_CN>
set -eu
make=$1
check=$2
work=$3
lang=$4
command -v pdftotext >/dev/null 2>&1 || { echo "SKIP: pdftotext is not installed (poppler-utils)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"
if [ "$lang" = en ]; then
  font=-
  words="Text of the manual"
  first() {
    cat <<'PAGE'
# First chapter

A file of the first chapter, with a fine flow of official offices. It runs
over more than one line so that the line breaks of the PDF come between its
words, with **bold**, *emphasis*, a [link](https://example.com/x) and an
image ![a picture](missing.png) in it, and &lt;file&gt; &amp; `<code>`.

| key | value |
|---|---|
| a | the first row, `a\|b` in code |
| b | the last row of the table, long enough to wrap in its cell of the table, and then some more words |

    an indented <code> block

- one item
- the last item, efficient and final

3. the third
3. the fourth
PAGE
  }
else
  font="WenQuanYi Micro Hei"
  words="手册的文字"
  first() {
    cat <<'PAGE'
# 第一章

第一章的文字，有**粗体**、*强调*、[链接](https://example.com/x) 和图片
![图片](missing.png)，还有 &lt;文件&gt; &amp; `<code>`。

| 键 | 值 |
|---|---|
| 甲 | 第一行，代码 `a\|b` |
| 乙 | 表格的最后一行，长得足以在单元格中换行，长得足以在单元格中换行，长得足以在单元格中换行 |

    缩进的 <code> 代码

- 一项
- 最后一项
PAGE
  }
fi

# A planted page: its heading, a paragraph, each plant named in $2 in a
# paragraph of its own, and a last paragraph unless the last plant is to end
# the page ($3 "end"). Notes each plant as "page:line:text" in $work/planted.
page() {
  name=$1
  line=5
  {
    printf '# %s\n\n%s.\n\n' "$words" "$words"
    for plant in $2; do
      case $plant in
        comment) form="<!-- comment -->" ;;
        pi) form="<?pi ?>" ;;
        declaration) form="<!DOCTYPE x>" ;;
        cdata) form="<![CDATA[ x ]]>" ;;
        tag | nested) form="<file>" ;;
      esac
      if [ "$plant" = nested ]; then
        printf '1.  %s\n    - %s\n\n    %s %s %s.\n\n' "$words" "$words" "$words" "$form" "$words"
        printf '%s:%d:%s\n' "$name" $((line + 3)) "$form" >>planted
        line=$((line + 5))
      else
        printf '%s %s %s.\n\n' "$words" "$form" "$words"
        printf '%s:%d:%s\n' "$name" "$line" "$form" >>planted
        line=$((line + 2))
      fi
    done
    [ "${3:-}" = end ] || printf '%s.\n' "$words"
  } >"$name"
}

status=0
# Builds the manual of the three pages and checks it: the check must fail,
# name each plant and not the first page, and print the line $2 if given.
planted_case() {
  case_name=$1
  also=${2:-}
  "$make" manual.pdf Case "$font" 10-a.md 20-b.md 30-c.md
  pdftotext -layout -enc UTF-8 manual.pdf manual.txt
  if found=$("$check" manual.txt 10-a.md 20-b.md 30-c.md); then
    echo "FAIL ($lang, $case_name): the check passed a manual that lost text"
    status=1
    rm -f planted
    return
  fi
  echo "$lang, $case_name:"
  printf '%s\n' "$found" | sed 's/^/  /'
  while IFS= read -r plant; do
    at=${plant%%:*}:$(printf '%s' "$plant" | cut -d: -f2)
    form=${plant#*:*:}
    printf '%s\n' "$found" | grep -qF "$at: not in the manual: the text from $form" ||
      { echo "FAIL ($lang, $case_name): the check did not name $at ($form)"; status=1; }
  done <planted
  if [ -n "$also" ] && ! printf '%s\n' "$found" | grep -qxF "$also"; then
    echo "FAIL ($lang, $case_name): the check did not say \"$also\""
    status=1
  fi
  if printf '%s\n' "$found" | grep -q '^10-a\.md'; then
    echo "FAIL ($lang, $case_name): the check named the whole first page"
    status=1
  fi
  rm -f planted
}

first >10-a.md
page 20-b.md "comment pi declaration cdata"
page 30-c.md "comment pi declaration cdata tag" end
planted_case "comment, processing instruction, declaration, CDATA; a tag ending the last page"
page 20-b.md ""
page 30-c.md "nested" end
planted_case "a tag in an outer item's paragraph ending the last page"
page 20-b.md "tag"
page 30-c.md ""
# The tag on the middle page leaves the last page blank.
planted_case "a tag on the middle page" "page 3 holds no text besides its page number"
page 20-b.md "nested"
page 30-c.md ""
planted_case "a tag in an outer item's paragraph on the middle page" "page 3 holds no text besides its page number"
[ "$status" -eq 0 ] && echo "the check names every plant on its page"
exit "$status"
