#include "formats/zr1_song_image.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "formats/orva_import_host.h"
#include "formats/output_image_builders.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstdint>

const char* Zr1PartMarkForSection(int section)
{
    static const char* const kMarks[] = {"PI", "PE", "PA", "PB", "PS", "PK", "PR"};
    return section >= 1 && section <= 7 ? kMarks[section - 1] : nullptr;
}

std::string Zr1ImageReasonText(int result)
{
    switch (result) {
    case 0: return std::string();
    case 1: return "There are some notes exist out of range.";
    case kOrvaErrNoteRange: return "Note Range Error( Over 3 Octave )";
    case kOrvaErrConvert: return "Convert Error";
    default: return "File Format Error";
    }
}

int CompileZr1SongImage(CByteStream& orvaImage, CFmVoiceBank& bank0, CFmVoiceBank& bank1, CByteStream& output,
                        std::string& reason, std::vector<COrvaNoteOutcome>* outcomes, const CZR1Doc* song)
{
    COrvaImportHost host(orvaImage, bank0, bank1, output);
    if (MainFrame().GetFMMMode() == 0) {
        if (const char* mark = Zr1PartMarkForSection(MainFrame().GetSelectedSection())) host.SetPartMark(mark);
    }
    const int result = host.Run();
    if (outcomes) *outcomes = host.TakeNoteOutcomes();
    reason = Zr1ImageReasonText(result);
    const COrvaReaderBase::NoteOutOfRange& outside = host.GetNoteOutOfRange();
    if (result != 0 && outside.found) {
        // Where the song leaves its voice's octaves is said first, at the
        // song's time of the note: the image times it at its one table
        // tempo from the start of the play range. The caller still reports
        // the failure with its reason.
        const int64_t ms = std::max<int64_t>(outside.timeMs, 0);
        const std::string when = song ? Zr1ImageNoteTimeText(*song, outside.channel, outside.note, ms)
                                      : SecondsText(static_cast<uint64_t>(ms));
        AppMessageBox(msg::kZr1NoteOutOfRange, {outside.channel + 1, outside.note, when});
    }
    // The image's first word counts its bytes: a song that needs more is
    // refused with that limit named.
    if (result == kOrvaErrImageTooLong) AppMessageBox(msg::kZr1ImageTooLong, {kZr1SongImageMaxSize});
    return result == 0 ? 1 : 0;
}

double Zr1NoteStepMs(int tempoCode)
{
    return 2.0 / COrvaReaderBase::StepsPerMs(tempoCode);
}
