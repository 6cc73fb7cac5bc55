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
    // One document for the run, emptied before each read as the program
    // empties its document before it opens a file: making a document (its
    // voice assign map above all) costs more than reading most inputs. It
    // is never destroyed, so it needs no services after the last input.
    static CZR1Doc* const doc = [] {
        ScopedFakeServices services;
        return new CZR1Doc;
    }();
    const bool smf = size >= 4 && data[0] == 'M' && data[1] == 'T';
    for (int mode : {2, 1}) {
        ScopedFakeServices services;
        services.app.zrMode = mode;
        services.frame.fmmMode = mode == 1 ? 1 : 0;
        doc->SetChipMode(mode);
        doc->DeleteContents();
        if (mode == 1 && !smf)
            doc->ReadZR1Image(data, size);
        else
            doc->ReadSmfZR1Image(data, size);
    }
    return 0;
}
