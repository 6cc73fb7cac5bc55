// Reads one file with the in-process Standard MIDI File reader of chip
// modes 1 and 2 and, in chip mode 1, as a ZR-1 song file. Hostile lengths,
// quantities, deltas and cue texts must end in a result, never a crash or a
// stall.
#include "core/tests/support/fake_app_services.h"
#include "core/zr1_doc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool smf = size >= 4 && data[0] == 'M' && data[1] == 'T';
    for (int mode : {2, 1}) {
        ScopedFakeServices services;
        services.app.zrMode = mode;
        services.frame.fmmMode = mode == 1 ? 1 : 0;
        CZR1Doc doc;
        doc.SetChipMode(mode);
        if (mode == 1 && !smf)
            doc.ReadZR1Image(data, size);
        else
            doc.ReadSmfZR1Image(data, size);
    }
    return 0;
}
