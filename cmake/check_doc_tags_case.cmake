# A manual whose pages hold HTML tags outside code: tools/check-layers (which
# runs tools/check-doc-tags) must fail and name each with its page and line,
# and pass what is no tag (code spans, code blocks, escapes, entities,
# autolinks, a "<" before no letter) (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P
# this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/song.h "#pragma once\n")
file(WRITE ${WORK_DIR}/docs/manual/en/10-page.md [=[
# A page

The message reads "Can not open file. - <file>" and then
</reason>. So does <B>bold</B>.

Passed: `<file>`, ``a `<b>` c``, `one
<two>` over a line, \<file>, &lt;file&gt;, <https://example.com/x>, a < b,
x <2.

    <indented> code

- A list item
  with <item> in it.

  ```
  <fenced>
  ```

    <inside> the item's paragraph, not code
]=])
file(WRITE ${WORK_DIR}/docs/manual/zh_CN/10-page.md "# 页\n\n文件 <文件> 和 <zh>。\n")
include(${CMAKE_CURRENT_LIST_DIR}/doc_check_case.cmake)
expect_doc_findings(check-doc-tags "manual pages with HTML tags" "an HTML tag outside code: [^\n]*"
  "docs/manual/en/10-page.md:3: an HTML tag outside code: <file>"
  "docs/manual/en/10-page.md:4: an HTML tag outside code: </reason>"
  "docs/manual/en/10-page.md:4: an HTML tag outside code: <B>"
  "docs/manual/en/10-page.md:4: an HTML tag outside code: </B>"
  "docs/manual/en/10-page.md:13: an HTML tag outside code: <item>"
  "docs/manual/en/10-page.md:19: an HTML tag outside code: <inside>"
  "docs/manual/zh_CN/10-page.md:3: an HTML tag outside code: <zh>")
