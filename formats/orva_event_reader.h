#pragma once
// Reader A: compiles a ZR-1 ORVA image into the ZR-1 song image in the FMM
// mode. It reads every score track ("MTR" 0 to 7), takes voices of its own
// from the sequences' exclusive messages, and refuses a channel whose notes
// do not fit three octave blocks of its voice.
#include <cstdint>

#include "formats/orva_reader_base.h"

class COrvaEventReader : public COrvaReaderBase {
public:
    COrvaEventReader() = default;

    // Runs every pass over the host's image and writes the song image to the
    // sink: 0, or a negative code of OrvaReaderError. Never throws.
    int Parse();

private:
    static constexpr int kCustomVoices = 4;
    struct CustomVoice {
        int program = 0;
        uint8_t record[kVoiceRecordSize] = {};
    };

    void WalkChunks();
    void PlaceOctaves();
    CustomVoice* FindCustomVoice(int program, bool add);

    void ScanExclusive(const Event& event) override;
    const StepTable& Table() const override { return StepTableA(); }
    void FirstCall(int chip, int64_t h) override;
    int64_t FlushTarget() override;
    void AfterNote(int chip, int64_t timeMs, int64_t gateMs, int64_t h, uint8_t noteByte, bool tie) override;
    void EmitWord(int chip, int len, int gate, int64_t newTime, bool winner) override;

    CustomVoice m_customVoices[kCustomVoices];
    int m_customVoiceCount = 0;
};
