// Random Korean scripts compiled by the Korean core, with buffers that are
// often too small: a refused event must come out whole from a large buffer,
// every event must open with a valid delta, and measuring stays repeatable.
#include "gv/gv_delta_time.h"
#include "gv/gv_script_compiler.h"
#include "gv/gv_script_core_k.h"

#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text = "GV#K" + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint32_t small = data[0] % 48 + 1;

    GVScriptCoreK_Terminate();
    Check(GVScriptCoreK_Initialize(20) == 0);
    Check(GVScriptCoreK_SetScript(text.data(), static_cast<uint32_t>(text.size())) == 0);
    uint8_t buffer[kGvEventBufferSize];
    for (int events = 0; events < 200000; ++events) {
        int32_t n = GVScriptCoreK_GetNext(buffer, small);
        if (n == -3) n = GVScriptCoreK_GetNext(buffer, kGvEventBufferSize);
        Check(n != -3);
        if (n <= 0) break;
        int count = 0;
        ReadGvDeltaTime(buffer, static_cast<size_t>(n), &count);
        Check(count > 0);
    }
    GVScriptCoreK_Terminate();

    CGVScriptCompiler compiler;
    Check(compiler.SetScript(0x53100000, text.c_str(), static_cast<int>(text.size()), 100) == 0);
    uint32_t first = 0, second = 0;
    const uint32_t r1 = compiler.GetDuration(&first);
    Check(r1 == compiler.GetDuration(&second));
    Check(r1 != 0 || first == second);
    return 0;
}
