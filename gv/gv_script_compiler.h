#pragma once
#include <cstdint>
#include <string>

// Measuring how long a GV-Script sings: the compiler core of the script's
// language runs over the whole text and the delta times of its events are
// added up (20 ms a tick).

// Results.
constexpr uint32_t kGvMeasureBadFamily = 0x10000000;    // top nibble other than 5 and F
constexpr uint32_t kGvMeasureBadLanguage = 0x10000001;  // not Japanese, Korean or Chinese
constexpr uint32_t kGvMeasureBadVariant = 0x10000002;   // variant other than 0 and 1
constexpr uint32_t kGvMeasureNoText = 0x20000000;       // measured without a text
constexpr uint32_t kGvMeasureCoreAbsent = 0x20000001;   // the core could not be opened
constexpr uint32_t kGvMeasureRefused = 0x20000002;      // the core refused the text
constexpr uint32_t kGvMeasureNoEvent = 0x20000003;      // no event at all, or the first one failed
constexpr uint32_t kGvMeasureBadDelta = 0x20000004;     // an event opens with an invalid delta time
constexpr uint32_t kGvMeasureTooLong = 0x20000005;      // more than kGvMeasureMaxTicks
constexpr uint32_t kGvMeasureCoreFailed = 0x20000006;   // the core failed after the first event

// 104857 ticks x 20 ms is the longest duration below 2^21 ms.
constexpr uint32_t kGvMeasureMaxTicks = 104857;
// Room for one compiled event.
constexpr uint32_t kGvEventBufferSize = 915;

// The four entry points of a compiler core.
struct GvScriptCoreEntry {
    int32_t (*initialize)(int32_t msPerTick);
    int32_t (*setScript)(const char* text, uint32_t size, int32_t unused);
    int32_t (*getNext)(uint8_t* buffer, uint32_t capacity, int32_t unused);
    int32_t (*terminate)();
};

// Runs a core over the `length` bytes at `text` and adds up the event
// delta times; 0 with *ms set, or one of the results above (*ms untouched).
// The core is closed and reopened first, and left open.
uint32_t MeasureGvScriptWithCore(const GvScriptCoreEntry& core, const char* text, uint32_t length, uint32_t* ms);

// The text copy shared by the per-language measures.
class CGVScriptSubCompiler {
public:
    virtual ~CGVScriptSubCompiler() = default;
    // Keeps a copy of at most `length` bytes of the text, up to a
    // terminator inside them; 0.
    uint32_t SetText(uint32_t formatCode, const char* text, int length, int limit);
    virtual uint32_t MeasureDuration(uint32_t* ms) = 0;

protected:
    uint32_t Measure(const GvScriptCoreEntry& core, uint32_t* ms) const;

private:
    bool m_hasText = false;
    std::string m_text;
};

class CGVScriptCompilerJ : public CGVScriptSubCompiler {
public:
    uint32_t MeasureDuration(uint32_t* ms) override;
};

class CGVScriptCompilerK : public CGVScriptSubCompiler {
public:
    uint32_t MeasureDuration(uint32_t* ms) override;
};

class CGVScriptCompilerC : public CGVScriptSubCompiler {
public:
    uint32_t MeasureDuration(uint32_t* ms) override;
};

class CGVScriptCompiler {
public:
    virtual ~CGVScriptCompiler() = default;

    // Takes a text (zero-terminated, header included) under its script
    // format code; `length` is its size without the terminator and `limit`
    // is not used. 0, or a kGvMeasureBad... result.
    uint32_t SetScript(uint32_t formatCode, const char* text, int length, int limit);
    // Measures the stored text anew; 0 with *ms in milliseconds. With no
    // measurable language current, *ms becomes 0 and the result is 0.
    uint32_t GetDuration(uint32_t* ms);

private:
    uint32_t m_language = 0;
    CGVScriptCompilerJ m_japanese;
    CGVScriptCompilerK m_korean;
    CGVScriptCompilerC m_chinese;
};
