// A ".gs5" multi GV-Script file: read, its entries put into a set and written
// back. What was written must read back to the same entries.
#include "core/gv/gv_script_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGvScriptEntryList entries;
    ReadGvScriptFile(data, size, entries);
    CGvScriptSet set;
    for (const CGvScriptEntry& e : entries) set.PutEntry(e, 1);
    CChunkBuffer script;
    for (unsigned id = 0; id < 64; ++id) set.GetScriptById(id, script);

    CChunkBuffer bytes;
    if (!WriteGvScriptFile(entries, bytes)) return 0;
    CGvScriptEntryList again;
    if (!ReadGvScriptFile(bytes.GetData(), bytes.GetSize(), again) || again != entries) std::abort();
    return 0;
}
