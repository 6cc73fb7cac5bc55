#pragma once

// Names for the installation's modes: the chip mode (`GetZRMode`), the
// contents class (`GetContentsClass`) and the converter type that picks a
// converter library.
//
// A chip mode is a `ChipMode`, a type of its own that holds the mode's
// number but gives it to no one: code names a mode (`chip::kZr5`), asks a
// predicate (`chip::IsZr35`) or the mode's profile
// (core/services/chip_profile.h), and compares modes with == and != only.
// The compiler refuses a number where a mode belongs (`ChipMode m = 5`,
// `{1, 2, 3, 5}`, `return 5;`, `SetZRMode(5)`), a mode where a number
// belongs (`static_cast<int>(mode)`, `mode == 5u`, arithmetic,
// `std::to_string(mode)`, `if (mode)`), an order of modes
// (`mode < chip::kZr5`) and a numeric `case` label in a `switch` on a mode;
// `case chip::kZr3:` is taken. A new mode adds its name below and its label
// to `ChipMode::Named`.
//
// The number crosses only where a file, the profile, the initialisation
// file, a converter library's side, a table index or a printed text holds
// it: `chip::FromNumber` and `chip::NumberOf` there, and nowhere else
// (tools/check-mode-numbers lists the places). Any number is kept as it is,
// so a profile value that is no chip mode (0, 4) is held and written back
// unchanged. Contents classes (`ContentsClass`) work the same way.

class ChipMode;
class ContentsClass;

namespace chip {
constexpr ChipMode FromNumber(int number);
constexpr int NumberOf(ChipMode mode);
} // namespace chip

namespace contents {
constexpr ContentsClass FromNumber(int number);
constexpr int NumberOf(ContentsClass contentsClass);
} // namespace contents

// The chip mode: the sound chip generation a song is made for. A mode made
// by default is none (number 0).
class ChipMode {
    // What a `switch` on a mode converts it to: its labels are the named
    // modes, and a number converts to none of them.
    enum class Named : int { kZr1 = 1, kZr2 = 2, kZr3 = 3, kZr5 = 5 };

public:
    constexpr ChipMode() = default;

    constexpr operator Named() const { return static_cast<Named>(m_number); }

    friend constexpr bool operator==(ChipMode a, ChipMode b) { return a.m_number == b.m_number; }
    // Modes have no order: a later generation is no greater mode.
    friend bool operator<(ChipMode, ChipMode) = delete;
    friend bool operator>(ChipMode, ChipMode) = delete;
    friend bool operator<=(ChipMode, ChipMode) = delete;
    friend bool operator>=(ChipMode, ChipMode) = delete;
    friend void operator<=>(ChipMode, ChipMode) = delete;

private:
    constexpr explicit ChipMode(int number) : m_number(number) {}
    friend constexpr ChipMode chip::FromNumber(int number);
    friend constexpr int chip::NumberOf(ChipMode mode);

    int m_number = 0;
};

// The contents class: the installation's kind of output file and the rules
// its songs follow. A class made by default is none (number 0).
class ContentsClass {
    // What a `switch` on a class converts it to (see ChipMode).
    enum class Named : int {
        kClass1 = 1, kClass2 = 2, kClass3 = 3, kClass4 = 4, kClass5 = 5,
        kClass6 = 6, kClass7 = 7, kClass8 = 8, kClass9 = 9, kClass10 = 10,
    };

public:
    constexpr ContentsClass() = default;

    constexpr operator Named() const { return static_cast<Named>(m_number); }

    friend constexpr bool operator==(ContentsClass a, ContentsClass b) { return a.m_number == b.m_number; }
    // Classes have no order either.
    friend bool operator<(ContentsClass, ContentsClass) = delete;
    friend bool operator>(ContentsClass, ContentsClass) = delete;
    friend bool operator<=(ContentsClass, ContentsClass) = delete;
    friend bool operator>=(ContentsClass, ContentsClass) = delete;
    friend void operator<=>(ContentsClass, ContentsClass) = delete;

private:
    constexpr explicit ContentsClass(int number) : m_number(number) {}
    friend constexpr ContentsClass contents::FromNumber(int number);
    friend constexpr int contents::NumberOf(ContentsClass contentsClass);

    int m_number = 0;
};

namespace chip {

// The mode a number stands for, and the number of a mode, where the number
// is stored or shown (see the head of this file).
constexpr ChipMode FromNumber(int number) { return ChipMode(number); }
constexpr int NumberOf(ChipMode mode) { return mode.m_number; }

inline constexpr ChipMode kZr1 = FromNumber(1);
inline constexpr ChipMode kZr2 = FromNumber(2);
inline constexpr ChipMode kZr3 = FromNumber(3);
inline constexpr ChipMode kZr5 = FromNumber(5);

// The generations whose songs are written in process (ZR-1, ZR-2).
constexpr bool IsZr12(ChipMode mode) { return mode == kZr1 || mode == kZr2; }
// The generations whose songs go through the converter libraries (ZR-3, ZR-5).
constexpr bool IsZr35(ChipMode mode) { return mode == kZr3 || mode == kZr5; }

} // namespace chip

// Contents classes 1 to 9.
namespace contents {

constexpr ContentsClass FromNumber(int number) { return ContentsClass(number); }
constexpr int NumberOf(ContentsClass contentsClass) { return contentsClass.m_number; }

inline constexpr ContentsClass kClass1 = FromNumber(1);
inline constexpr ContentsClass kClass2 = FromNumber(2);
inline constexpr ContentsClass kClass3 = FromNumber(3);
inline constexpr ContentsClass kClass4 = FromNumber(4);
inline constexpr ContentsClass kClass5 = FromNumber(5);
inline constexpr ContentsClass kClass6 = FromNumber(6);
inline constexpr ContentsClass kClass7 = FromNumber(7);
inline constexpr ContentsClass kClass8 = FromNumber(8);
inline constexpr ContentsClass kClass9 = FromNumber(9);
// No installation has it; the tool SMF codec still gives it a mode of its own.
inline constexpr ContentsClass kClass10 = FromNumber(10);

// Classes whose songs are saved as melody files (".mld").
constexpr bool IsMelodyClass(ContentsClass cc) { return cc == kClass1 || cc == kClass6 || cc == kClass7; }
// The class whose songs are saved as ORVA/Tunlet files (".tnf").
constexpr bool IsTunletClass(ContentsClass cc) { return cc == kClass4; }
// The classes with a region of their own (9 is the one the start-up mode
// dialog still has to settle).
constexpr bool IsClass1To8(ContentsClass cc)
{
    return cc == kClass1 || cc == kClass2 || cc == kClass3 || cc == kClass4 || cc == kClass5 || cc == kClass6 ||
           cc == kClass7 || cc == kClass8;
}
// The classes with the stricter GV and device rules.
constexpr bool IsClass5Or7(ContentsClass cc) { return cc == kClass5 || cc == kClass7; }

} // namespace contents

// Converter types: the number that names a converter library.
namespace cnvtype {

inline constexpr int kZr1Smf = 0;
inline constexpr int kZr1Orva = 1;
inline constexpr int kZr2Smf = 4;
inline constexpr int kZr2Orva = 5;
inline constexpr int kZr3Smf = 7;
inline constexpr int kZr3Orva = 8;
inline constexpr int kZr3Hardware = 9;
inline constexpr int kZr3Mobile = 10;
inline constexpr int kZr3OrvaTunlet = 20;
inline constexpr int kZr3OrvaClass5 = 21;
inline constexpr int kSongChecker = 22;
// No library: a type whose only report is the mono-notes warning.
inline constexpr int kMonoNotesOnly = 23;
inline constexpr int kZr5Smf = 24;
inline constexpr int kZr5Orva = 25;
inline constexpr int kZr5Mobile = 26;
inline constexpr int kZr5OrvaTunlet = 29;
inline constexpr int kZr5OrvaClass5 = 33;
inline constexpr int kZr5Hardware = 34;
inline constexpr int kGvVoiceEditor = 35;
inline constexpr int kLast = 36;

// The Standard MIDI File converters.
constexpr bool IsSmfConverter(int type)
{
    return type == kZr1Smf || type == kZr2Smf || type == kZr3Smf || type == kZr5Smf;
}
// The ORVA and ORVA/Tunlet converters.
constexpr bool IsOrvaConverter(int type)
{
    return type == kZr1Orva || type == kZr2Orva || type == kZr3Orva || type == kZr3OrvaTunlet ||
           type == kZr3OrvaClass5 || type == kZr5Orva || type == kZr5OrvaTunlet || type == kZr5OrvaClass5;
}
// The ORVA converters whose successful calls report ORVA warnings.
constexpr bool HasOrvaWarnings(int type) { return IsOrvaConverter(type) && type != kZr1Orva && type != kZr2Orva; }

} // namespace cnvtype
