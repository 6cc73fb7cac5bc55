# A tree whose documents name paths that are not there: tools/check-layers
# (which runs tools/check-doc-paths) must fail and name each with its
# document and line, and pass the paths that are there, web addresses,
# placeholders, absolute paths, build folders and paths of no top folder
# (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/song.h "#pragma once\n")
file(WRITE ${WORK_DIR}/core/song.cpp "#include \"core/song.h\"\n")
file(WRITE ${WORK_DIR}/core/song_rules.cmake "\n")
file(WRITE ${WORK_DIR}/platform/file_bytes.h "#pragma once\n")
file(WRITE ${WORK_DIR}/docs/formats/song.md "# Song\n")
file(WRITE ${WORK_DIR}/README.md [=[
# Tree
The song is `core/song.h` and core/song.cpp (core/song.h/.cpp, core/song,
`core/*.cmake`, song.cpp); see [the layout](docs/formats/song.md) and
https://www.example.com/core/none.h, `<prefix>/lib/x/`, `$XDG_CONFIG_HOME/x/y.ini`,
/usr/bin/time, build/bin/sonquill, `build*/tests/x`, strings/, tests/, **core/song.h**.
The made-up header core/made_up.h and `core/*.made` are not there,
nor made_up.cpp.
    core/indented_missing.h
]=])
file(WRITE ${WORK_DIR}/docs/design.md [=[
See [the song](formats/song.md), [none](formats/none.md) and [home](https://www.example.com).
```
core/          the song
platform/ui/   gone
```
]=])
include(${CMAKE_CURRENT_LIST_DIR}/doc_check_case.cmake)
# The paths that are there and those of no top folder are passed.
expect_doc_findings(check-doc-paths "documents that name paths not in the tree" "names [^\n]*"
  "README.md:6: names core/made_up.h" "README.md:6: names core/\\*.made" "README.md:7: names made_up.cpp"
  "README.md:8: names core/indented_missing.h" "docs/design.md:1: names docs/formats/none.md"
  "docs/design.md:4: names platform/ui/")
