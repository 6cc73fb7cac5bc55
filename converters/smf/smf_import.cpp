// Import: an outside Standard MIDI File of format 0 into the tool SMF image.
//
// Two walks over the file. The first only surveys: which voices the notes
// use, the song information of the header texts, the master volume before
// the first note, the maker messages the file already carries and whether
// tempo and time signature are set at tick 0. Then the image's head events
// are written from that survey, and the second walk converts event by event:
// voices are forced onto the chip's two user banks, overlapping notes of one
// key are tied, the pitch-bend range is kept and everything the chip cannot
// use is dropped.
#include "converters/smf/smf_convert.h"
#include "converters/smf/smf_import.h"

#include <memory>

namespace smfcnv {

namespace {

// The voices the last import changed, for the program to ask after it.
importer::CVoiceChangeLog g_voiceChanges;

} // namespace

uint32_t ImportSmf(CnvParam& param, int contentsClass) noexcept
{
    using importer::CSmfImport;
    g_voiceChanges.Clear();
    // Every failure inside is a thrown int (or a failed allocation); the
    // status set last is the result.
    std::unique_ptr<CSmfImport> import;
    uint32_t result = CNV_ERR_FAILED;
    try {
        import = std::make_unique<CSmfImport>(param, contentsClass, g_voiceChanges);
        result = import->Run();
    } catch (...) {
        result = import ? import->Status() : CNV_ERR_FAILED;
    }
    // A failed import wrote no image whose voices could be named.
    if (!CNV_SUCCEEDED(result)) g_voiceChanges.Clear();
    return result;
}

void ClearVoiceChanges() noexcept
{
    g_voiceChanges.Clear();
}

uint32_t VoiceChangesOfLastImport(CnvVoiceChange* records, uint32_t capacity) noexcept
{
    return g_voiceChanges.CopyTo(records, capacity);
}

} // namespace smfcnv
