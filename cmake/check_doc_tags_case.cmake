# Manuals whose pages hold raw HTML outside code: tools/check-layers (which
# runs tools/check-doc-tags) must fail and name each with its page and line,
# and pass what is no HTML (code spans, code blocks, escapes, entities,
# autolinks, a "<" before anything else) (cmake -DSOURCE_DIR=… -DWORK_DIR=…
# -P this file).
#
# Two parts: a page of single cases, and a table of planted pages. Each form
# of raw HTML is planted on a middle page and on the last page of the manual
# in both languages, so a form the check misses, or a page or a place in a
# list it does not read, fails here.
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/song.h "#pragma once\n")
file(WRITE ${WORK_DIR}/docs/manual/en/05-cases.md [=[
# A page

The message reads "Can not open file. - <file>" and then
</reason>. So does <B>bold</B>.

Passed: `<file>`, ``a `<b>` c``, `one
<two>` over a line, \<file>, &lt;file&gt;, <https://example.com/x>, a < b,
x <2, <!-x, <name@example.com>.

    <indented> code

- A list item
  with <item> in it.

  ```
  <fenced>
  ```

    <inside> the item's paragraph, not code

1.  An item whose content stands four columns in
    - a nested item

          <code> of the nested item

    <outer> the outer item's paragraph, not code

        <code> of the outer item

| a `<x | y>` | `<code>` |
|---|---|
| \| `<cell>` | <td> |

A lazy line of an item's paragraph closes nothing:

- item
<lazy>
      <continued> paragraph, not code

1. An item
100. the next item, its content five columns in

       <next> its paragraph, not code
]=])
# A page with CR LF line ends: its fence closes, and the text after it is read.
file(WRITE ${WORK_DIR}/docs/manual/en/06-crlf.md "# A\r\n\r\n```\r\n<fenced>\r\n```\r\n\r\nText <crlf> here.\r\n")
file(WRITE ${WORK_DIR}/docs/manual/zh_CN/05-cases.md "# 页\n\n文件 <文件> 和 <zh>。\n")

# The planted pages: 10 (whole), 20 (a middle page) and 30 (the last), in
# each language. Each form stands in a paragraph of its own; the nested form
# is the paragraph of an outer list item after a nested list, indented four
# columns as the item's content.
set(forms "<file>" "nested" "<!-- comment -->" "<?pi ?>" "<!DOCTYPE x>" "<![CDATA[ x ]]>")
set(expected
  "docs/manual/en/05-cases.md:3: raw HTML outside code: <file>"
  "docs/manual/en/05-cases.md:4: raw HTML outside code: </reason>"
  "docs/manual/en/05-cases.md:4: raw HTML outside code: <B>"
  "docs/manual/en/05-cases.md:4: raw HTML outside code: </B>"
  "docs/manual/en/05-cases.md:13: raw HTML outside code: <item>"
  "docs/manual/en/05-cases.md:19: raw HTML outside code: <inside>"
  "docs/manual/en/05-cases.md:26: raw HTML outside code: <outer>"
  "docs/manual/en/05-cases.md:30: raw HTML outside code: <x"
  "docs/manual/en/05-cases.md:32: raw HTML outside code: <td>"
  "docs/manual/en/05-cases.md:37: raw HTML outside code: <lazy>"
  "docs/manual/en/05-cases.md:38: raw HTML outside code: <continued>"
  "docs/manual/en/05-cases.md:43: raw HTML outside code: <next>"
  "docs/manual/en/06-crlf.md:7: raw HTML outside code: <crlf>"
  "docs/manual/zh_CN/05-cases.md:3: raw HTML outside code: <zh>")
foreach(lang en zh_CN)
  if(lang STREQUAL "en")
    set(words "Text of the manual")
  else()
    set(words "手册的文字")
  endif()
  file(WRITE ${WORK_DIR}/docs/manual/${lang}/10-a.md "# ${words}\n\n${words} &lt;file&gt; `<code>`.\n")
  foreach(page 20-b 30-c)
    set(text "# ${words}\n\n${words}.\n\n")
    set(line 5)
    foreach(form ${forms})
      if(form STREQUAL "nested")
        string(APPEND text "1.  ${words}\n    - ${words}\n\n    ${words} <file> ${words}.\n\n")
        math(EXPR at "${line} + 3")
        set(shown "<file>")
        math(EXPR line "${line} + 5")
      else()
        string(APPEND text "${words} ${form} ${words}.\n\n")
        set(at ${line})
        string(REGEX MATCH "^<(!--|!\\[CDATA\\[|![A-Za-z]+|\\?[a-z]*|[a-z]+>)" shown "${form}")
        math(EXPR line "${line} + 2")
      endif()
      # The finding as a regular expression ("[" and "]" as "." keep the
      # list of findings a list).
      string(REGEX REPLACE "[][]" "." shown "${shown}")
      string(REGEX REPLACE "([?+*^$()])" "\\\\\\1" shown "${shown}")
      list(APPEND expected "docs/manual/${lang}/${page}.md:${at}: raw HTML outside code: ${shown}")
    endforeach()
    string(APPEND text "${words}.\n")
    file(WRITE ${WORK_DIR}/docs/manual/${lang}/${page}.md "${text}")
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/doc_check_case.cmake)
# (The findings are counted up to a "[", which would join list items.)
expect_doc_findings(check-doc-tags "manual pages with raw HTML" "raw HTML outside code: [^\n[]*" ${expected})
