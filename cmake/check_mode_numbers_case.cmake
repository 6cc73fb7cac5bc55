# A tree that chooses by the numbers of chip modes and contents classes, and
# writes them as numbers: tools/check-layers (which runs
# tools/check-mode-numbers) must fail, name each such place with its file
# and line, and pass the named forms, 0 and -1 (none), arithmetic, other
# switches, comments, strings and tests (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P
# this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/services/modes.h "#pragma once\nnamespace chip { inline constexpr int kZr3 = 3; }\n")
file(WRITE ${WORK_DIR}/app/file_commands.cpp [=[
#include "core/services/modes.h"
int Open(int m_zrMode, int kind, int variant)
{
    switch (m_zrMode) {
    case chip::kZr3:
        switch (variant) {
        case 2: return 1;
        }
        return 2;
    case 5: return 3;
    }
    switch (kind) {
    case 3: return 4; // case 3: of another switch
    }
    return 0;
}
bool Tunlet(const App& app) { return app.GetContentsClass() == 4; }
bool Shift(int cc) { return (cc << 4) != 0 && cc != chip::kZr3; }
const char* kText = "cc == 4";
bool Range(int cc)
{
    return 1 <= cc;
}
int Written(App& app, int index, int chipFamily)
{
    int chipMode = 5;
    int contentsClass{9};
    const int atMode = index == 0 ? 3 : 5;
    if (app.GetProfileValue(kATMode) != 5) app.WriteProfileValue(kATMode, 5);
    const int fromIni = ReadIniValue(ini, kIniZRMode) != 5;
    app.InitDevice(5, true);
    view.SetChipMode(1);
    if (chipFamily == 3) return profile("ATMode", 3);
    int noneMode = 0;
    int unsetClass = -1;
    chipMode = chip::kZr5;
    app.InitDevice(chip::kZr5, true);
    const int entry = chipMode - 1;
    return profile("ATMode", chip::kZr5) + noneMode + unsetClass + entry + atMode + fromIni + contentsClass;
}
]=])
file(WRITE ${WORK_DIR}/app/tests/file_commands_test.cpp "bool T(int cc) { return cc == 4; }\n")
file(WRITE ${WORK_DIR}/core/services/chip_profile.cpp "bool T(int cc) { return cc == 4; }\n")
execute_process(COMMAND ${SOURCE_DIR}/tools/check-layers ${WORK_DIR} ${SOURCE_DIR}/tools/layers
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
message(STATUS "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers passed a switch on a chip mode with a numeric label")
endif()
foreach(line 10 17 22 26 27 28 29 30 31 32 33)
  if(NOT out MATCHES "app/file_commands.cpp:${line}:")
    message(FATAL_ERROR "check-mode-numbers did not name app/file_commands.cpp:${line}")
  endif()
endforeach()
foreach(line 7 13 18 19 34 35 36 37 38 39)
  if(out MATCHES "app/file_commands.cpp:${line}:")
    message(FATAL_ERROR "check-mode-numbers refused app/file_commands.cpp:${line}, which is no choice by a mode number")
  endif()
endforeach()
if(out MATCHES "tests/file_commands_test.cpp" OR out MATCHES "chip_profile.cpp")
  message(FATAL_ERROR "check-mode-numbers refused a test or an allowed file")
endif()
