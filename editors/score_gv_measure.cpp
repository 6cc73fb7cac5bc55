/*
 * Works out how long the bar of a GV note is by compiling its script and asking for the duration.
 * Measure fetches the text, picks the format code, looks in the cache and compiles only on a miss,
 * then MsToTicks converts with the document's current timing.
 */
#include "editors/score_gv_measure.h"

#include "core/chunks/chunk_buffer.h"
#include "core/document/song_clock.h"
#include "core/document/zr1_doc.h"
#include "gv/gv_script_compiler.h"

#include <algorithm>
#include <cstdint>

uint32_t CScoreGvMeasure::FormatCode(bool gvsg, Language language)
{
    if (gvsg) return 0x52100000;
    switch (language) {
    case kKorean: return 0x53100000;
    case kChinese: return 0x55100000;
    default: return 0x52100000;
    }
}

uint32_t CScoreGvMeasure::MsToTicks(const CZR1Doc& doc, uint32_t ms)
{
    // Division 0 means a fixed timebase in milliseconds, 4 if unset: 1000 ms is 250 ticks. The
    // 64-bit product below keeps long durations from overflowing, and the song clock serves
    // documents without a fixed tick length.
    if (doc.GetDivision() == 0) {
        const uint32_t perTick = doc.GetTimebaseMs() > 0 ? uint32_t(doc.GetTimebaseMs()) : 4u;
        return ms / perTick;
    }
    if (const int us = doc.GetTimebaseMicros(); us > 0) return uint32_t(uint64_t(ms) * 1000u / uint32_t(us));
    const int ticks = SongMsToTick(doc, int(std::min<uint32_t>(ms, INT32_MAX)));
    return ticks > 0 ? uint32_t(ticks) : 0u;
}

CScoreGvMeasure::Bar CScoreGvMeasure::Measure(CZR1Doc& doc, unsigned id, uint32_t noteTicks, bool gvsg,
                                              Language language)
{
    if (id > 63) return {};
    CChunkBuffer script;
    if (!doc.GetGvScriptSet().GetScriptById(id, script)) return {kNoScript, noteTicks};
    std::string text(reinterpret_cast<const char*>(script.GetData()), script.GetSize());
    // GVSG measures the normalised text alone.
    if (gvsg) doc.NormalizeGVScript(text);
    const uint32_t format = FormatCode(gvsg, language);

    // The key is built after normalising, so it holds the text that is compiled. Refusals and
    // failed measurements are cached as well and aren't retried for the same text.
    auto key = std::make_tuple(text, format, kLimit);
    auto found = m_cache.find(key);
    if (found == m_cache.end()) {
        Measured m;
        CGVScriptCompiler compiler;
        m.setResult = compiler.SetScript(format, text.c_str(), int(text.size()), kLimit);
        if (m.setResult == 0) m.measureResult = compiler.GetDuration(&m.ms);
        found = m_cache.emplace(std::move(key), m).first;
    }
    const Measured& m = found->second;
    if (m.setResult != 0) return {kScript, noteTicks};
    if (m.measureResult != 0) return {kScript, 1};
    return {kScript, MsToTicks(doc, m.ms)};
}
