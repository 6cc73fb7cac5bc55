#include "formats/zr1_song_image.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "formats/orva_import_host.h"
#include "strings/string_ids.h"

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
                        std::string& reason, std::vector<COrvaNoteOutcome>* outcomes)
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
        // Where the song leaves its voice's octaves is said first; the
        // caller still reports the failure with its reason.
        const uint64_t ms = outside.timeMs > 0 ? static_cast<uint64_t>(outside.timeMs) : 0;
        AppMessageBox(msg::kZr1NoteOutOfRange, {outside.channel + 1, outside.note, SecondsText(ms)});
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
