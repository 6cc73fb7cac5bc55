#!/bin/sh
# The manual check reads a table as pdftotext writes it, wherever a page
# breaks or a line wraps, and still fails on a table that lost text: a table
# of cases, each a small Markdown page and the text pdftotext wrote for a
# manual made of it (in the shapes seen from this project's manuals on
# machines whose fonts broke the lines and pages differently), with what the
# check must say: that the manual is whole, or the line naming the text
# that is missing.
#
#   check_manual_table_reading.sh <sonquill_manual_check> <work folder>
set -eu
check=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

cat >en.md <<'PAGE'
# Bars

| bar | View menu item | what it shows |
|---|---|---|
| Contents-information bar | Contents Information Bar | the copy and edit status flags of new songs |
| Preference bar | Preference Bar | the working chip mode |

After the table.
PAGE

cat >zh_CN.md <<'PAGE'
# 启动

| 原因 | 消息（开头） | 状态 |
|---|---|---|
| "ZR5_AT.ini" 中没有 `ZRMode=5` | “无法打开应用程序。- ZR5_AT.ini(初始化)“...”中没有值为 5 的 ZRMode。” | 4 |
| 字符串表缺失或损坏 | "Can not open application. - The program's texts "..." can not be used: ..."（英文，因为用于翻译它的程序文本不存在） | 4 |
| 另一个副本正在使用设置 | “无法打开应用程序。- 应用程序已在运行。” | 1 |

表格之后。
PAGE

status=0
ff=$(printf '\f')
# The case named $1 of the page $2: the text on standard input, "<FF>" for
# a form feed (pdftotext ends each page with one); $3 is "whole", or the
# line the check must print.
case_of() {
  sed "s/<FF>/$ff/g" >text
  if found=$("$check" text "$2"); then
    [ "$3" = whole ] || { echo "FAIL ($1): the check passed what it must fail: $found"; status=1; }
  elif [ "$3" = whole ]; then
    printf '%s\n' "$found" | sed "s|^|FAIL ($1): |"
    status=1
  elif ! printf '%s\n' "$found" | grep -qxF "$3"; then
    echo "FAIL ($1): the check did not say \"$3\" but:"
    printf '%s\n' "$found" | sed 's/^/  /'
    status=1
  fi
  echo "$1: $found"
}

# A row split by a page break, the row's status cell before its message
# cell, and a message line that ended in a hyphen joined to the status cell.
case_of "a row split by a page break, its cells out of order" zh_CN.md whole <<'TEXT'
启动

原因

消息（开头）

状态

"ZR5_AT.ini" 中没有 ZRMode=5

“无法打开应用程序。4
ZR5_AT.ini(初始化)“...”中没有值为
5 的 ZRMode。”

字符串表缺失或损坏

4

"Can not open application. - The

1

<FF>program's texts "..." can not be
used: ..."（英文，因为用于翻译它的
程序文本不存在）
另一个副本正在使用设置

“无法打开应用程序。- 应用程序已
在运行。”

1

表格之后。

2

<FF>
TEXT

# The same manual, the rest of the split row lost with its page's top.
case_of "the rest of a split row lost" zh_CN.md \
  "zh_CN.md:6: not in the manual: the text from program's texts \"...\" can not be used: ...\"（英文，因为用于翻译它的程序文本不..." <<'TEXT'
启动

原因

消息（开头）

状态

"ZR5_AT.ini" 中没有 ZRMode=5

“无法打开应用程序。4
ZR5_AT.ini(初始化)“...”中没有值为
5 的 ZRMode。”

字符串表缺失或损坏

4

"Can not open application. - The

1

<FF>另一个副本正在使用设置

“无法打开应用程序。- 应用程序已
在运行。”

1

表格之后。

2

<FF>
TEXT

# pdftotext -layout: the table's lines across its columns, the rest of a
# row on the next page, and CJK text of two cells that stand close written
# without a space between them.
case_of "-layout, two cells' CJK text touching" zh_CN.md whole <<'TEXT'
启动

 原因                  消息（开头）                        状态
 "ZR5_AT.ini" 中没有   “无法打开应用程序。- ZR5_AT.ini      4
 ZRMode=5              (初始化)“...”中没有值为 5 的
                       ZRMode。”
 字符串表缺失或损坏    "Can not open application. - The     4

                                  1
<FF>                       program's texts "..." can not be
                       used: ..."（英文，因为用于翻译它的
                       程序文本不存在）
 另一个副本正在使用设“无法打开应用程序。- 应用程序已在运  1
 置                    行。”

表格之后。

                                  2
<FF>
TEXT

# Narrow cells read line by line across the row, a line ending in a hyphen
# joined to the line beside it, and the row's last line on the next page.
case_of "cells read line by line, a hyphen joining two cells" en.md whole <<'TEXT'
Bars

bar

View menu
item

what it shows

ContentsContents
the copy
information Information and edit
bar
Bar
status flags
of new
1

<FF>songs
Preference
bar

Preference
Bar

the working
chip mode

After the table.

2

<FF>
TEXT

# pdftotext -layout: each line of the table across its columns.
case_of "a row split by a page break, read with -layout" en.md whole <<'TEXT'
Bars

 bar                   View menu item          what it shows
 Contents-             Contents                the copy and edit
 information bar       Information Bar         status flags of

                                 1
<FF>                                             new songs
 Preference bar        Preference Bar          the working chip mode

After the table.

                                 2
<FF>
TEXT

case_of "a row left out" en.md "en.md:6: not in the manual: the text from Preference bar" <<'TEXT'
Bars

bar

View menu
item

what it shows

ContentsContents
the copy
information Information and edit
bar
Bar
status flags
of new
1

<FF>songs
After the table.

2

<FF>
TEXT

# A cell's words out of their order are not its text.
case_of "a cell's words out of order" en.md \
  "en.md:5: not in the manual: the text from status flags of new songs" <<'TEXT'
Bars

bar

View menu
item

what it shows

ContentsContents
the copy
information Information and edit
bar
Bar
flags status
of new
1

<FF>songs
Preference
bar

Preference
Bar

the working
chip mode

After the table.

2

<FF>
TEXT

# Two cells' text run together inside a word: no reading of a table gives
# that.
case_of "two cells' letters mixed in a word" en.md \
  "en.md:6: not in the manual: the text from erence bar" <<'TEXT'
Bars

bar

View menu
item

what it shows

ContentsContents
the copy
information Information and edit
bar
Bar
status flags
of new
1

<FF>songs
PrefPreferenceerence
bar
Bar

the working
chip mode

After the table.

2

<FF>
TEXT

[ "$status" -eq 0 ] && echo "the check reads every table case as it must"
exit "$status"
