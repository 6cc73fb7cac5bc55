// Lines the compiler must refuse, one per PLANT, against the real
// core/services/modes.h and a few stand-ins of the functions that take and
// give a chip mode or contents class; PLANT 0 holds the named forms, which
// must compile. cmake/mode_type_refusals.cmake compiles each plant alone
// (-fsyntax-only, warnings as errors) and fails when a plant compiles, when
// its error is not on the plant's own line, or when the named forms do not
// compile.
#include "core/services/modes.h"

#if PLANT == 22 // std::to_string, for its plant
#include <string>
#endif

// Stand-ins, as the application declares them.
ChipMode GetZRMode();
int SetZRMode(ChipMode mode);
ContentsClass GetContentsClass();
void SetContentsClass(ContentsClass contentsClass);
bool CheckDevice(ChipMode chipFamily, bool show);
bool Prepare(ChipMode chipMode, ContentsClass contentsClass, bool atStartup);
ChipMode ModeOfFile();
ContentsClass ClassOfFile();

#if PLANT == 0
int Named()
{
    int n = 0;
    if (GetZRMode() == chip::kZr5 || GetZRMode() != chip::kZr3) ++n;
    if (chip::IsZr35(GetZRMode()) && contents::IsTunletClass(GetContentsClass())) ++n;
    switch (GetZRMode()) {
    case chip::kZr1:
    case chip::kZr2: ++n; break;
    default: break;
    }
    switch (GetContentsClass()) {
    case contents::kClass4: ++n; break;
    default: break;
    }
    const ChipMode modes[] = {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5};
    const ChipMode none{};
    SetZRMode(chip::kZr5);
    CheckDevice(chip::kZr5, true);
    Prepare(chip::kZr5, contents::kClass2, true);
    SetContentsClass(contents::kClass9);
    (void)modes;
    (void)none;
    return n;
}
ChipMode ModeOfFile() { return chip::kZr5; }
ContentsClass ClassOfFile() { return contents::kClass4; }
#elif PLANT == 1
bool Plant() { return GetZRMode() == 5; }
#elif PLANT == 2
bool Plant() { return GetZRMode() == 5u; }
#elif PLANT == 3
bool Plant() { return GetZRMode() == 0x5; }
#elif PLANT == 4
bool Plant() { return static_cast<int>(GetZRMode()) == 5; }
#elif PLANT == 5
bool Plant() { return 5 == int(GetZRMode()); }
#elif PLANT == 6
const ChipMode modes[] = {1, 2, 3, 5};
#elif PLANT == 7
ChipMode ModeOfFile() { return 5; }
#elif PLANT == 8
int Plant() { return SetZRMode(5); }
#elif PLANT == 9
bool Plant() { return CheckDevice(5, true); }
#elif PLANT == 10
int Plant() { switch (GetZRMode()) { case 3: return 1; default: return 0; } }
#elif PLANT == 11
bool Plant() { return GetZRMode() < chip::kZr5; }
#elif PLANT == 12
int Plant() { return GetZRMode() - 1; }
#elif PLANT == 13
bool Plant() { return (int)GetZRMode() == 5; }
#elif PLANT == 14
const ChipMode mode = ChipMode(5);
#elif PLANT == 15
bool Plant() { return GetContentsClass() == 4; }
#elif PLANT == 16
bool Plant() { return GetContentsClass() == 4L; }
#elif PLANT == 17
bool Plant() { return static_cast<int>(GetContentsClass()) == 4; }
#elif PLANT == 18
const ContentsClass classes[] = {1, 4, 7};
#elif PLANT == 19
ContentsClass ClassOfFile() { return 4; }
#elif PLANT == 20
void Plant() { SetContentsClass(4); }
#elif PLANT == 21
bool Plant() { return Prepare(chip::kZr5, 2, true); }
#elif PLANT == 22
std::string Plant() { return std::to_string(GetZRMode()); }
#elif PLANT == 23
int Plant() { switch (GetContentsClass()) { case 4: return 1; default: return 0; } }
#elif PLANT == 24
bool Plant() { return GetContentsClass() <= contents::kClass8; }
#elif PLANT == 25
bool Plant() { return GetZRMode() ? true : false; }
#endif
