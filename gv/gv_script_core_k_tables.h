#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The constant data of the Korean GV-Script core: the Hangul syllables of
// KS X 1001 with their parts, the symbols of the parts, the pronunciation
// changes between neighbouring syllables and the bare vowels that a note
// takes from the syllable after it.

// Parts of a syllable, numbered as in Unicode: 19 initials (11 is ㅇ, none
// heard), 21 vowels, finals 1..27 with 0 for none.
struct GvHangulSyllable {
    uint16_t code;  // Unicode code point
    uint8_t initial;
    uint8_t vowel;
    uint8_t final;
};

constexpr size_t kGvHangulCount = 2350;
constexpr uint16_t kGvNoHangul = 2350;
constexpr uint8_t kGvInitialIeung = 11;
// In KS X 1001 code order: index (first byte - 0xB0) x 94 + (second - 0xA1).
// Generated: gv/gv_script_core_k_syllables.cpp.
extern const GvHangulSyllable kGvHangul[kGvHangulCount];

// The syllable of a KS X 1001 code; kGvNoHangul when the bytes are none.
uint16_t GvHangulIndex(uint8_t first, uint8_t second);
// The syllable with these parts; kGvNoHangul when KS X 1001 has none.
uint16_t FindGvHangul(uint8_t initial, uint8_t vowel, uint8_t final);
// The syllable of a Unicode code point; kGvNoHangul when none.
uint16_t FindGvHangulByCode(uint32_t code);

// The phoneme symbol of a syllable: initial, vowel and final symbols.
std::string GvHangulSymbol(uint16_t index);
const char* GvHangulVowelSymbol(uint8_t vowel);

// Long syllables: an initial other than ㅇ and a final.
bool IsGvHangulLong(uint16_t index);

// A pronunciation change of a pair: when the first syllable has `final` and
// the second is `second` (or, for a rule on initials, `second` is
// kGvNoHangul and the second's initial is in `initials`), the second becomes
// `replacement` (kGvNoHangul: unchanged) and the first's final becomes
// `newFinal` (kKeepFinal: unchanged; 0 dropped).
struct GvHangulPairChange {
    uint8_t final;
    uint16_t second;
    uint16_t replacement;
    uint8_t newFinal;
    std::vector<uint8_t> initials;
};
constexpr uint8_t kGvKeepFinal = 0xFF;
// Every change, in the order of its final.
const std::vector<GvHangulPairChange>& GvHangulPairChanges();
// The change for a pair of syllables, or nullptr.
const GvHangulPairChange* FindGvHangulPairChange(uint16_t first, uint16_t second);

// The bare vowel syllable for a vowel symbol's first letter; kGvNoHangul
// when none.
uint16_t GvHangulNextVowel(char letter);
