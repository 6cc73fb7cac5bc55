// Random script texts under each header: measured under every format code,
// compiled by the Japanese core with small buffers, and checked by the text
// model. Nothing may crash or hang, and measuring is repeatable.
#include "gv/gv_delta_time.h"
#include "gv/gv_script_compiler.h"
#include "gv/gv_script_core_j.h"
#include "gv/gv_script_format.h"
#include "gv/gv_script_source.h"
#include "gv/gv_script_text.h"
#include "core/gv/gv_voice_param.h"

#include <cstdlib>
#include <string>

namespace {

const char* const kHeaders[] = {"GV#J", "GV#K", "GV#G", "GV#C"};
const uint32_t kFormats[] = {0x52100000, 0x53100000, 0x54000000, 0x55100000, 0xF2000000};

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text = kHeaders[data[0] & 3] + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const int length = static_cast<int>(text.size());

    for (uint32_t format : kFormats) {
        CGVScriptCompiler compiler;
        if (compiler.SetScript(format, text.c_str(), length, 100) != 0) continue;
        uint32_t first = 0, second = 0;
        const uint32_t r1 = compiler.GetDuration(&first);
        const uint32_t r2 = compiler.GetDuration(&second);
        Check(r1 == r2 && (r1 != 0 || first == second));
        Check(r1 != 0 || first <= kGvMeasureMaxTicks * kGvMsPerTick);
    }
    CGVScriptSource source;
    source.Set(0x52100000, text.c_str(), length);
    uint32_t ms = 0;
    source.GetDuration(&ms);

    // The Japanese core with a buffer that is often too small: a refused
    // event must come out whole once the buffer is large enough.
    const uint32_t small = size > 1 ? data[1] % 40 + 1 : 8;
    if (GVScriptCoreJ_Terminate(), GVScriptCoreJ_Initialize(20) == 0 &&
        GVScriptCoreJ_SetScript(text.c_str(), static_cast<uint32_t>(text.size())) == 0) {
        uint8_t buffer[kGvEventBufferSize];
        for (int events = 0; events < 200000; ++events) {
            int32_t n = GVScriptCoreJ_GetNext(buffer, small);
            if (n == -3) n = GVScriptCoreJ_GetNext(buffer, kGvEventBufferSize);
            if (n <= 0) break;
            int count = 0;
            ReadGvDeltaTime(buffer, static_cast<size_t>(n), &count);
            Check(count > 0);
        }
    }
    GVScriptCoreJ_Terminate();

    CGVScriptText analysed;
    for (uint32_t format : {0x52000000u, 0x53000000u, 0x55000000u}) {
        analysed.SetScript(format, text.c_str(), length, 100);
        const char* bytes = nullptr;
        int bytesLength = 0;
        analysed.GetScriptBuffer(&bytes, &bytesLength);
        analysed.CheckSegmentLength(100);
        analysed.GetLanguage();
    }
    size_t covered = 4;
    for (const GvSegment& s : SplitGvSegments(text.data(), text.size(), GetGvLanguageCode(text))) {
        Check(s.offset == covered);
        covered += s.bytes;
    }
    FindGvOptionBlock(text);

    CGvVoiceParam param;
    param.Load(data, size);
    param.GetPitchHz();
    return 0;
}
