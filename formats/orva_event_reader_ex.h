#pragma once
// Reader B: compiles a ZR-1 ORVA image into the ZR-1 song image outside the
// FMM mode. It reads score track 0 only, takes tempo and voices from its
// setup chunk "Mtsu", honours the start point, stop point and part marks of
// "MspI" (so that one section of the song can be compiled alone), places
// every channel where it overlaps its voice's octave window most and drops
// the notes outside it, and reports a sink that refuses words.
#include <cstdint>

#include "formats/orva_reader_base.h"

class COrvaEventReaderEx : public COrvaReaderBase {
public:
    COrvaEventReaderEx() = default;

    // Null switches the part filter off (1). A text not starting with "P" is
    // refused (0). "P" and a lower-case letter or one of A B E I K R S sets
    // the filter (1); "P" and any other character changes nothing (1).
    int SetPartMarkFilter(const char* text);

    // Runs every pass and writes the song image to the sink. Returns 0 for a
    // complete image, 1 when notes outside their channel's octave window
    // were dropped, 2 when the sink refused a word (the image is
    // incomplete), 3 for both, or a negative code of OrvaReaderError (never
    // -8). Never throws.
    int Parse();

private:
    static constexpr int kPartLetters = 58;  // "A" to "z"
    static constexpr int kSetupVoices = 8;

    struct Point {
        bool present = false;
        uint32_t offset = 0;  // into the sequence body
        bool timeFound = false;
        int64_t timeMs = 0;
    };
    struct Part {
        bool startPresent = false;
        bool endPresent = false;
        uint32_t start = 0;
        uint32_t end = 0;
    };
    struct SetupVoice {
        bool present = false;
        uint8_t bank = 0;
        uint8_t program = 0;
        uint8_t record[kVoiceRecordSize] = {};
    };

    void WalkChunks();
    void ReadSeekInfo(uint32_t size);
    void ReadSetup(uint32_t size);
    void ReadSetupMessage(const uint8_t* m, int length);
    void ApplyPartFilter();
    void PlaceOctaves();
    bool HasStart() const { return m_start.present && m_start.timeFound; }
    bool HasStop() const { return m_stop.present && m_stop.timeFound; }

    void BeforeScanEvent(int track, int64_t position, int64_t timeMs) override;
    void ScanExclusive(const Event& event) override { ReadSetupMessage(event.data, event.length); }
    bool CountsForRange(int64_t timeMs, uint32_t gate) const override;
    bool AcceptNote(const Channel& channel, int pitch, int64_t timeMs) override;
    const StepTable& Table() const override { return StepTableB(); }
    void FirstCall(int chip, int64_t h) override;
    int64_t FlushTarget() override;
    void AfterNote(int chip, int64_t timeMs, int64_t gateMs, int64_t h, uint8_t noteByte, bool tie) override;
    void EmitWord(int chip, int len, int gate, int64_t newTime, bool winner) override;

    // Switches kept between runs.
    int m_trackCount = 1;  // score tracks below this number are read
    bool m_filterOn = false;
    char m_filter[2] = {};

    // Track 0's points and parts; after the filter, the song's.
    Point m_start;
    Point m_stop;
    Part m_parts[kPartLetters];
    SetupVoice m_setupVoices[kSetupVoices];
    bool m_notesDropped = false;
};
