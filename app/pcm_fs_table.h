#pragma once
#include <cstdint>

// The sampling frequencies a PCM voice may use: 4125 + 375 k Hz for
// k = 0..117 (4125 to 48000 Hz), the rule the voice set's resampling snaps
// to.
class CPcmFsTable {
public:
    virtual ~CPcmFsTable() = default;
    // True exactly for the frequencies of the table.
    bool IsSupported(std::uint32_t hz) const;
    // A frequency of 4125 Hz or less unchanged, otherwise the largest table
    // frequency not above it (48000 for anything higher).
    std::uint32_t RoundDown(std::uint32_t hz) const;
};
