// Feeds arbitrary bytes to the SMF track parser as an image.
#include "formats/smf_track.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX) return 0;
    CSmfTrack track;
    if (track.Parse(data, static_cast<int>(size))) {
        // Every event read lies inside the input; touch its bytes.
        unsigned sum = track.GetLastNoteOffTime() + track.GetDivision();
        for (int i = 0; i < track.GetEventCount(); ++i) {
            const CSmfEvent* e = track.GetEvent(i);
            sum += e->GetKind() + e->GetTime();
            for (uint32_t k = 0; k < e->GetLength(); ++k) sum += e->GetData()[k];
        }
        volatile unsigned sink = sum;
        (void)sink;
    }
    return 0;
}
