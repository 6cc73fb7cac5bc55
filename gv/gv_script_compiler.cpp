/*
 * Finds a script's sung length by running it through a compiler core and reading only the delta
 * that opens each event. CGVScriptCompiler uses the format code to choose the sub-compiler that
 * copies the text, and GetDuration later goes back to that one through m_language. The
 * sub-compiler hands its copy and its core's entry points to MeasureGvScriptWithCore, so SetScript
 * has to come before GetDuration.
 */
#include "gv/gv_script_compiler.h"

#include "gv/gv_delta_time.h"
#include "gv/gv_script_core_c.h"
#include "gv/gv_script_core_j.h"
#include "gv/gv_script_core_k.h"
#include "gv/gv_script_format.h"

#include <cstring>

namespace {

constexpr GvScriptCoreEntry kJapaneseCore = {GVScriptCoreJ_Initialize, GVScriptCoreJ_SetScript,
                                             GVScriptCoreJ_GetNext, GVScriptCoreJ_Terminate};
constexpr GvScriptCoreEntry kKoreanCore = {GVScriptCoreK_Initialize, GVScriptCoreK_SetScript,
                                           GVScriptCoreK_GetNext, GVScriptCoreK_Terminate};
constexpr GvScriptCoreEntry kChineseCore = {GVScriptCoreC_Initialize, GVScriptCoreC_SetScript,
                                            GVScriptCoreC_GetNext, GVScriptCoreC_Terminate};

} // namespace

uint32_t MeasureGvScriptWithCore(const GvScriptCoreEntry& core, const char* text, uint32_t length, uint32_t* ms)
{
    // A measure leaves the core open, and GvScriptCore refuses a second Open; closing a core that
    // is not open only returns an error, ignored here.
    core.terminate();
    if (core.initialize(kGvMsPerTick) < 0) return kGvMeasureCoreAbsent;
    if (core.setScript(text, length, 0) < 0) return kGvMeasureRefused;

    uint8_t buffer[kGvEventBufferSize];
    uint64_t sum = 0;
    for (bool first = true;; first = false) {
        const int32_t n = core.getNext(buffer, kGvEventBufferSize, 0);
        // A zero from the very first call falls through to the next line and is reported as
        // kGvMeasureNoEvent.
        if (n == 0 && !first) break;  // the end of the script
        if (n <= 0) return first ? kGvMeasureNoEvent : kGvMeasureCoreFailed;
        int deltaBytes = 0;
        const uint32_t delta = ReadGvDeltaTime(buffer, static_cast<size_t>(n), &deltaBytes);
        if (deltaBytes == 0) return kGvMeasureBadDelta;
        // Note durations need no adding: CommitNote puts a note's length into `pending`, which the
        // following deltas carry, the segment end's at the latest.
        sum += delta;
        // The sum only grows: a script already too long need not be run out.
        if (sum > kGvMeasureMaxTicks) return kGvMeasureTooLong;
    }
    // At most 104857 * 20 = 2097140, so the cast loses nothing.
    if (ms) *ms = static_cast<uint32_t>(sum * kGvMsPerTick);
    return 0;
}

uint32_t CGVScriptSubCompiler::SetText(uint32_t, const char* text, int length, int)
{
    const size_t limit = text && length > 0 ? static_cast<size_t>(length) : 0;
    const void* end = limit ? std::memchr(text, 0, limit) : nullptr;
    m_text.assign(text ? text : "", end ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit);
    // Set for an empty copy too: a null text is then measured with length 0, which
    // GvScriptCore::SetText refuses.
    m_hasText = true;
    return 0;
}

uint32_t CGVScriptSubCompiler::Measure(const GvScriptCoreEntry& core, uint32_t* ms) const
{
    if (!m_hasText) return kGvMeasureNoText;
    // The core keeps the pointer; the copy outlives the measure.
    return MeasureGvScriptWithCore(core, m_text.c_str(), static_cast<uint32_t>(m_text.size()), ms);
}

uint32_t CGVScriptCompilerJ::MeasureDuration(uint32_t* ms) { return Measure(kJapaneseCore, ms); }
uint32_t CGVScriptCompilerK::MeasureDuration(uint32_t* ms) { return Measure(kKoreanCore, ms); }
uint32_t CGVScriptCompilerC::MeasureDuration(uint32_t* ms) { return Measure(kChineseCore, ms); }

uint32_t CGVScriptCompiler::SetScript(uint32_t formatCode, const char* text, int length, int limit)
{
    const GvFormatCode code{formatCode};
    if (!code.HasValidFamily()) return kGvMeasureBadFamily;
    if (!code.HasValidVariant()) return kGvMeasureBadVariant;
    // Stored before the switch, so after an unsupported language GetDuration gives 0, not the
    // earlier script's length. A bad family or variant returns above and leaves the earlier script
    // current.
    m_language = code.Language();
    switch (m_language) {
    case kGvLanguageJapanese: return m_japanese.SetText(formatCode, text, length, limit);
    case kGvLanguageKorean: return m_korean.SetText(formatCode, text, length, limit);
    case kGvLanguageChinese: return m_chinese.SetText(formatCode, text, length, limit);
    default: return kGvMeasureBadLanguage;
    }
}

uint32_t CGVScriptCompiler::GetDuration(uint32_t* ms)
{
    switch (m_language) {
    case kGvLanguageJapanese: return m_japanese.MeasureDuration(ms);
    case kGvLanguageKorean: return m_korean.MeasureDuration(ms);
    case kGvLanguageChinese: return m_chinese.MeasureDuration(ms);
    default:
        if (ms) *ms = 0;
        return 0;
    }
}
