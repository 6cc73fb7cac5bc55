# A tree whose documents name in `code` names the code does not hold:
# tools/check-layers (which runs tools/check-doc-names) must fail and name
# each with its document and line, and pass the names the code holds (whole,
# qualified, or a member inside its class), the names of the exception list,
# and spans that are no names: commands, settings, placeholders, byte
# strings, paths (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/song.h [=[
#pragma once
namespace chip { constexpr int kZr3 = 3; }
class CSong {
public:
    void LoadSong();
};
constexpr int SONG_LIMIT = 8;
]=])
file(WRITE ${WORK_DIR}/core/song.cpp "#include \"core/song.h\"\nvoid CSong::LoadSong() {}\n")
file(WRITE ${WORK_DIR}/tools/doc-name-exceptions "# reviewed\nSONG_ENV_ONLY  # read by the shell, not the code\n")
file(WRITE ${WORK_DIR}/README.md [=[
# Tree
The song is `CSong`, loaded by `CSong::LoadSong()` (`CSong&`, `chip::kZr3`, `SONG_LIMIT`);
`SONG_ENV_ONLY` is the environment's. Not names: `sonquill song.mid OUTPUT:song.tnf`,
`ATMode=3`, `C...`, `<Name>`, `FF 2F 00`, `F0`, `core/song.h`, `lower`.
The made-up `CMadeUpWindow` and `CSong::SaveSong` are not there,
nor `chip::kZr9(mode)`.
```
`CFencedName` in a fence is a command's output, not checked
```
]=])
file(WRITE ${WORK_DIR}/docs/design.md "Call `MADE_UP_CONSTANT` and `CSong`.\n")
include(${CMAKE_CURRENT_LIST_DIR}/doc_check_case.cmake)
# The names the code holds (whole, qualified, or a member inside its class),
# the exception list's and the spans that are no names are passed.
expect_doc_findings(check-doc-names "documents that name names the code does not hold" "names `[^\n]*"
  "README.md:5: names `CMadeUpWindow`" "README.md:5: names `CSong::SaveSong`"
  "README.md:6: names `chip::kZr9`" "docs/design.md:1: names `MADE_UP_CONSTANT`")
