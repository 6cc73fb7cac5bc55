#pragma once
#include <cstdint>

class CVoiceItem;

// Checks and repairs the loop and end points of PCM voices against the wave
// they play (a RAM wave of the voice or one of the ROM waves), and the
// envelope rules for a wave that is played once to its end. Waves are
// decoded through the installed wave services; a wave that cannot be decoded
// counts as nothing to check. Both operations throw -108 when memory runs
// out.
class CPcmVoiceValidator {
public:
    // Error values, one per rule; callers map them to their messages.
    static constexpr uint32_t kErrLoopPoint = 1;
    static constexpr uint32_t kErrEndPoint = 2;
    static constexpr uint32_t kErrSustainRate = 4;   // SR <= 1 with XOF on
    static constexpr uint32_t kErrDecaySustain = 8;  // DR 0, SL not 0 with XOF on
    static constexpr uint32_t kErrReleaseRate = 16;  // RR <= 1 with XOF off

    // Change codes of AdjustLoopEndPoints.
    static constexpr int kChangedEnd = 1;
    static constexpr int kChangedLoop = 2;
    static constexpr int kChangedBoth = 3;

    CPcmVoiceValidator() = default;
    virtual ~CPcmVoiceValidator() = default;

    void ClearError() { m_error = 0; }
    uint32_t GetError() const { return m_error; }

    // 1 when the voice passes; 0 with the error value of the first rule it
    // breaks. Only chip modes 3 and 5 are checked.
    int Validate(const CVoiceItem& voice);

    // Clamps the loop and end points into the wave; 0 when nothing changed,
    // else the code of the last change made.
    int AdjustLoopEndPoints(CVoiceItem& voice);

    // Resource id of the ROM wave of a wave id, 0 when the id has none.
    static int RomWaveResourceId(unsigned waveId);

private:
    uint32_t m_error = 0;
};
