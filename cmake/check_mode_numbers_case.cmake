# A tree that goes round the chip-mode and contents-class types: tools/check-
# layers (which runs tools/check-mode-numbers) must fail and name the file
# and line of each planted way round (the number of a mode or class taken
# outside the places that store or show it, a named mode or class written as
# a number, the number compared, tested or switched on), and pass the named
# forms, the boundary's own uses, comments, strings, other names and the
# defining header (cmake -DSOURCE_DIR=… -DWORK_DIR=… -P this file).
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/core/services/modes.h [=[
#pragma once
namespace chip {
inline constexpr ChipMode kZr3 = FromNumber(3);
inline constexpr ChipMode kZr5 = FromNumber(5);
constexpr bool IsNone(ChipMode mode) { return NumberOf(mode) == 0; }
}
]=])
# A boundary file: its own uses pass (lines 1 to 12), the planted lines
# fail (15 to 28).
file(WRITE ${WORK_DIR}/app/kwt_app.cpp [=[
#include "core/services/modes.h"
int Good(App& app, ChipMode mode, ContentsClass cc)
{
    const ChipMode fromProfile = chip::FromNumber(app.GetProfileInt(kSection, "ATMode", 5));
    app.WriteProfileInt(kSection, "ATMode", chip::NumberOf(mode));
    const int entry = chip::NumberOf(mode) - chip::NumberOf(chip::kZr1);
    const std::string text = "ZR-" + std::to_string(chip::NumberOf(mode)) + (entry > 0 ? "+" : "");
    const ChipMode none = chip::FromNumber(0);
    const ChipMode other = chip::FromNumber(4);
    const ContentsClass stored = contents::FromNumber(-1);
    return entry + (fromProfile == none) + (other == chip::kZr5) + contents::NumberOf(cc) * 2 + (mode == chip::kZr3 ? chip::NumberOf(mode) : 0);
}
bool Bad(ChipMode mode, ContentsClass cc, int n)
{
    if (chip::NumberOf(mode) == 5) return true;
    if (5u != chip::NumberOf(mode)) return true;
    if (chip::NumberOf(mode) - 1 >= 2) return true;
    if (!contents::NumberOf(cc)) return true;
    if (contents::NumberOf(cc)) return true;
    switch (chip::NumberOf(mode)) { default: break; }
    switch (n) { case chip::NumberOf(chip::kZr3): return true; }
    const ChipMode five = chip::FromNumber(5);
    const ChipMode hex = chip::FromNumber(0x5);
    const ChipMode suffixed = chip::FromNumber(3u);
    const ContentsClass cls = contents::FromNumber(4);
    const ChipMode sum = chip::FromNumber(2 + 3);
    const bool b = chip::NumberOf(mode) < 4 && n;
    return contents::NumberOf(cc) ? n > 0 : false;
}
]=])
# Any other file: the named forms pass (1 to 5, 8 to 12); the way through
# the types fails (6, 7).
file(WRITE ${WORK_DIR}/app/file_commands.cpp [=[
#include "core/services/modes.h"
bool Open(ChipMode mode, ContentsClass cc)
{
    if (mode == chip::kZr5 && contents::IsTunletClass(cc)) return true;
    switch (mode) { case chip::kZr3: return true; default: break; }
    const int n = chip::NumberOf(mode);
    const ContentsClass c = contents::FromNumber(n);
    return n == 3 && c == cc;
}
// chip::NumberOf(mode) == 5 in a comment, chip::FromNumber(5) in a string:
const char* kText = "chip::NumberOf(mode) == 5, chip::FromNumber(5)";
int MyNumberOfThings(int chipNumberOf) { return chipNumberOf; }
]=])
# Tests may take the number (1 to 3, 8), but not write a named mode as one
# (4) or compare it (5), also inside parentheses or a cast (6, 7).
file(WRITE ${WORK_DIR}/app/tests/file_commands_test.cpp [=[
#include "core/services/modes.h"
ChipMode Stored() { return chip::FromNumber(4); }
std::string Name(ChipMode m) { return std::to_string(chip::NumberOf(m)); }
ChipMode Three() { return chip::FromNumber(3); }
bool Is(ChipMode m) { return chip::NumberOf(m) == 3; }
bool Grouped(ChipMode m) { return 3 == (chip::NumberOf(m)); }
bool Cast(ChipMode m) { return static_cast<long>(chip::NumberOf(m)) != 3; }
int Sum(ChipMode m) { return (chip::NumberOf(m)) + static_cast<int>(chip::NumberOf(m)); }
]=])
execute_process(COMMAND ${SOURCE_DIR}/tools/check-layers ${WORK_DIR} ${SOURCE_DIR}/tools/layers
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
message(STATUS "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "check-layers passed a tree that goes round the chip-mode and contents-class types")
endif()
set(failing "app/kwt_app.cpp:15;app/kwt_app.cpp:16;app/kwt_app.cpp:17;app/kwt_app.cpp:18;app/kwt_app.cpp:19;app/kwt_app.cpp:20;app/kwt_app.cpp:21;app/kwt_app.cpp:22;app/kwt_app.cpp:23;app/kwt_app.cpp:24;app/kwt_app.cpp:25;app/kwt_app.cpp:26;app/kwt_app.cpp:27;app/kwt_app.cpp:28;app/file_commands.cpp:6;app/file_commands.cpp:7;app/tests/file_commands_test.cpp:4;app/tests/file_commands_test.cpp:5;app/tests/file_commands_test.cpp:6;app/tests/file_commands_test.cpp:7")
foreach(place IN LISTS failing)
  if(NOT out MATCHES "${place}:")
    message(FATAL_ERROR "check-mode-numbers did not name ${place}")
  endif()
endforeach()
set(passing "app/kwt_app.cpp:([1-9]|1[0-4]):;app/file_commands.cpp:([1-58]|9|1[0-2]):;app/tests/file_commands_test.cpp:[1-38]:;core/services/modes.h:[0-9]")
foreach(place IN LISTS passing)
  if(out MATCHES "${place}")
    message(FATAL_ERROR "check-mode-numbers refused ${place}, which keeps to the types")
  endif()
endforeach()
