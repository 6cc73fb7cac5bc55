#pragma once
// What differs between the two builds of the ORVA/Tunlet converter library:
// the MMMG format byte, the creator-signature prefix and the library version
// word whose digits the signature carries. Every chunk object that depends on
// the chip takes these at construction; the default is the build's own,
// chosen by SQ_ORVA_CHIP_ZR3 at compile time (the ZR-5 build otherwise).
#include <cstdint>
#include <string>

namespace orva_cnv {

struct COrvaChipParams {
    uint8_t generation;    // 5 or 3
    uint8_t formatByte;    // the MMMG format byte this build writes and accepts
    char sigPrefix[3];     // two characters and a terminator
    uint16_t versionWord;  // four 4-bit digits, major first
    uint8_t exVoiceKind;   // the kind number of this build's EXVO sub-chunk
};

inline constexpr COrvaChipParams kChipZR5{5, 2, "Qv", 0x1941, 3};
inline constexpr COrvaChipParams kChipZR3{3, 1, "Q9", 0x3221, 2};

#ifdef SQ_ORVA_CHIP_ZR3
inline constexpr const COrvaChipParams& kBuildChip = kChipZR3;
#else
inline constexpr const COrvaChipParams& kBuildChip = kChipZR5;
#endif

// The signature prefix and the version digits: the two prefix characters,
// then '0' plus nibbles 3 and 2 of the version word ("Qv19" for ZR-5).
std::string GetSigPrefix(const COrvaChipParams& chip);

// The version digits as a number (19 for ZR-5, 32 for ZR-3).
int GetSigVersion(const COrvaChipParams& chip);

} // namespace orva_cnv
