// Reads one file with the in-process Standard MIDI File reader of chip
// modes 1 and 2 and, in chip mode 1, as a ZR-1 song file. Hostile lengths,
// quantities, deltas and cue texts must end in a result, never a crash or a
// stall.
#include "core/tests/support/fake_app_services.h"
#include "core/document/zr1_doc.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A document of its own for each input, so that what one input leaves
    // in a document (its time base, flags, voices) never shapes the read of
    // the next: a crash found in a run replays from its input alone. Within
    // the input the two reads share it, emptied before each as the program
    // empties its document before it opens a file. Making and destroying the
    // document need services too.
    std::unique_ptr<CZR1Doc> doc;
    {
        ScopedFakeServices services;
        doc = std::make_unique<CZR1Doc>();
    }
    const bool smf = size >= 4 && data[0] == 'M' && data[1] == 'T';
    for (ChipMode mode : {chip::kZr2, chip::kZr1}) {
        ScopedFakeServices services;
        services.app.zrMode = mode;
        services.frame.fmmMode = mode == chip::kZr1 ? 1 : 0;
        doc->SetChipMode(mode);
        doc->DeleteContents();
        if (mode == chip::kZr1 && !smf)
            doc->ReadZR1Image(data, size);
        else
            doc->ReadSmfZR1Image(data, size);
    }
    {
        ScopedFakeServices services;
        doc.reset();
    }
    return 0;
}
