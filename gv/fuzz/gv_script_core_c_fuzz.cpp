// Random pinyin scripts compiled by the Chinese core.
#include "gv/fuzz/gv_core_fuzz_run.h"
#include "gv/gv_script_core_c.h"

// Binds the Chinese core's four entry points to the shared run, where a first byte of 50 gives a
// small buffer of 3 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const GvScriptCoreEntry kCore = {GVScriptCoreC_Initialize, GVScriptCoreC_SetScript, GVScriptCoreC_GetNext,
                                            GVScriptCoreC_Terminate};
    return FuzzGvScriptCore(kCore, "GV#C", 0x55100000, data, size);
}
