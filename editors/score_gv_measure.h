#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

class CZR1Doc;

// How the Score Window draws a note of the GV channel: the note number is
// the id of a GV-Script of the song, and the bar is as long as that script
// sings. Measured lengths are kept by text, format code and limit (the
// compile is the costly part); milliseconds become ticks on every call, so a
// changed timebase shows at once.
class CScoreGvMeasure {
public:
    enum Shape { kNone, kNoScript, kScript };
    struct Bar {
        Shape shape = kNone;
        uint32_t ticks = 0;
    };
    // language: the interface language's script format when GVSG is off.
    enum Language { kOther, kKorean, kChinese };

    // The bar of a GV note: none above id 63, a flat bar of the note's own
    // length when the id has no script, else the measured length (the note's
    // own length when the script is refused, 1 tick when measuring fails).
    Bar Measure(CZR1Doc& doc, unsigned id, uint32_t noteTicks, bool gvsg, Language language);

    static constexpr int kLimit = 100;
    static uint32_t FormatCode(bool gvsg, Language language);
    // Milliseconds as the document's ticks.
    static uint32_t MsToTicks(const CZR1Doc& doc, uint32_t ms);

    std::size_t CacheSize() const { return m_cache.size(); }

private:
    struct Measured {
        uint32_t setResult = 0;
        uint32_t measureResult = 0;
        uint32_t ms = 0;
    };
    std::map<std::tuple<std::string, uint32_t, int>, Measured> m_cache;
};
