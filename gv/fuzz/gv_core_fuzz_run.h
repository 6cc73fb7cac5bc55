#pragma once
// The body of the per-core fuzz harnesses: random scripts compiled by one
// core with buffers that are often too small. A refused event must come out
// whole from a large buffer, every event must open with a valid delta, and
// measuring stays repeatable.
#include "gv/gv_delta_time.h"
#include "gv/gv_script_compiler.h"

#include <cstdlib>
#include <string>

inline void CheckGvFuzz(bool ok)
{
    if (!ok) std::abort();
}

// The first byte picks the small buffer's size; the rest follows `magic` as
// the script. `format` is the format code the compiler measures it under.
inline int FuzzGvScriptCore(const GvScriptCoreEntry& core, const char* magic, uint32_t format, const uint8_t* data,
                            size_t size)
{
    if (size == 0) return 0;
    const std::string text = magic + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint32_t small = data[0] % 48 + 1;

    core.terminate();
    CheckGvFuzz(core.initialize(20) == 0);
    CheckGvFuzz(core.setScript(text.data(), static_cast<uint32_t>(text.size()), 0) == 0);
    uint8_t buffer[kGvEventBufferSize];
    for (int events = 0; events < 200000; ++events) {
        int32_t n = core.getNext(buffer, small, 0);
        if (n == -3) n = core.getNext(buffer, kGvEventBufferSize, 0);
        CheckGvFuzz(n != -3);
        if (n <= 0) break;
        int count = 0;
        ReadGvDeltaTime(buffer, static_cast<size_t>(n), &count);
        CheckGvFuzz(count > 0);
    }
    core.terminate();

    CGVScriptCompiler compiler;
    CheckGvFuzz(compiler.SetScript(format, text.c_str(), static_cast<int>(text.size()), 100) == 0);
    uint32_t first = 0, second = 0;
    const uint32_t r1 = compiler.GetDuration(&first);
    CheckGvFuzz(r1 == compiler.GetDuration(&second));
    CheckGvFuzz(r1 != 0 || first == second);
    return 0;
}
