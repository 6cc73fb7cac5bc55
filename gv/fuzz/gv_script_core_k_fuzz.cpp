// Random Korean scripts compiled by the Korean core.
#include "gv/fuzz/gv_core_fuzz_run.h"
#include "gv/gv_script_core_k.h"

// Drives the Korean core through the shared run, which aborts the process when a check fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const GvScriptCoreEntry kCore = {GVScriptCoreK_Initialize, GVScriptCoreK_SetScript, GVScriptCoreK_GetNext,
                                            GVScriptCoreK_Terminate};
    // The format code reaches only the measuring compiler, not the core.
    return FuzzGvScriptCore(kCore, "GV#K", 0x53100000, data, size);
}
