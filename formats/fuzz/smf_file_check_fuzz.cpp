// Feeds arbitrary bytes to the import's own reading of a Standard MIDI File:
// the fault finder and the song's tempos (read of every file before the
// import), and on a file it finds sound the tempo and note surveys; the
// search for program changes after a note, which reads any file.
#include "formats/smf_file_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const smfcheck::SmfFault fault = smfcheck::FindSmfFault(data, size);
    unsigned sum = static_cast<unsigned>(fault.kind) + static_cast<unsigned>(fault.offset) + fault.value;
    for (const char c : fault.found) sum += static_cast<unsigned char>(c);
    const smfcheck::FileTempos tempos = smfcheck::TemposOf(data, size);
    sum += tempos.division;
    for (const auto& [tick, tempo] : tempos.tempos) sum += static_cast<unsigned>(tick) + tempo;
    if (fault.kind == smfcheck::Fault::kNone || fault.kind == smfcheck::Fault::kShortTempo
        || fault.kind == smfcheck::Fault::kMasterVolume) {
        for (const smfcheck::TempoAt& t : smfcheck::TemposOutsideImportRange(data, size)) sum += t.tempo;
        for (const uint32_t n : smfcheck::CountNoteOns(data, size)) sum += n;
    }
    for (const smfcheck::ProgramAfterNote& p : smfcheck::ProgramChangesAfterNotes(data, size))
        sum += static_cast<unsigned>(p.channel) + static_cast<unsigned>(p.tick) + static_cast<unsigned>(p.ms);
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
