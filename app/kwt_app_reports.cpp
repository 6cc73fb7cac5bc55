#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/no_note_refusal.h"
#include "core/document/zr1_doc.h"
#include "core/services/modes.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "platform/dynamic_library.h"
#include "strings/string_ids.h"

#include <algorithm>

using cnvtype::HasOrvaWarnings;
using cnvtype::IsOrvaConverter;
using cnvtype::IsSmfConverter;

int CKwtApp::ReportConverterError(int converterType, std::uint32_t result, std::uint32_t flags)
{
    int id = 0;
    switch (result) {
    case 0:
        // Nothing was done: the library or its entry is missing. Interactive
        // runs stay silent; a batch run says why its output is missing, and
        // that is the reason its caller would otherwise give a word of its own.
        if (IsBatchMode()) {
            BatchError(str::kBatchConverterMissing, {converterType});
            ++m_messagesShown;
        }
        return 0;
    case 0x80000000u:
        id = (flags & 0x40000u) ? msg::kCnvSamplingRate : (flags & 0x8000000u) ? msg::kCnvNoLedChannel : (flags & 0x2000000u) ? msg::kCnvDurationRange : msg::kCnvCreateFile;
        break;
    case 0x80000001u: id = msg::kCnvOutputOverflow; break;
    case 0x80000002u: id = msg::kCnvIllegalFormatType; break;
    case 0x80000004u: id = msg::kCnvIllegalParameter; break;
    case 0x80000008u: id = msg::kCnvIllegalEvent; break;
    case 0x80000010u: id = msg::kCnvTempOverflow; break;
    case 0x80000020u: id = msg::kCnvRamOverflow; break;
    case 0x80000040u:
        id = IsSmfConverter(converterType) ? msg::kCnvSmfFormat1 : IsOrvaConverter(converterType) ? msg::kCnvContentsType : 0;
        break;
    case 0x80000080u: id = msg::kCnvTooShort; break;
    case 0x80000100u: id = msg::kCnvIllegalOrva; break;
    case CNV_ERR_LIBRARY_UNUSABLE: {
        // The library's file is there but cannot be used: named, with why,
        // in every run (its absence alone is the quiet case above).
        const CCnvLibrary::Refusal& refusal = CCnvLibrary::LastRefusal();
        const std::string file = refusal.file.empty() ? platform::LibraryPath(CCnvLibrary::GetLibraryName(converterType))
                                                      : refusal.file;
        std::string reason = LibraryFailureReason(file, refusal.failure);
        if (reason.empty()) reason = LoadString(str::kReasonNotALibrary);
        return AppMessageBox(msg::kCnvLibraryUnusable, {file, reason});
    }
    default: break;
    }
    return id ? AppMessageBox(id) : 0;
}

int CKwtApp::ReportConverterWarnings(int converterType, std::uint32_t flags)
{
    if (converterType < cnvtype::kZr3Smf || converterType > cnvtype::kZr5OrvaClass5) return 1;
    std::string text;
    bool cancel = false;
    auto add = [&](int id) { text += LoadString(id); };

    if (converterType == cnvtype::kZr3Smf || converterType == cnvtype::kZr5Smf) {
        if (flags & 0x01000000u) add(msg::kWarnBankAdjusted);
        if (flags & 0x08000000u) add(msg::kNotesTied);
        if (flags & 0x20000000u) add(msg::kSmfInvalidInformation);
    } else if (HasOrvaWarnings(converterType)) {
        if (flags & 0x01000000u) add(msg::kWarnIllegalChunk);
        if (flags & 0x04000000u) {
            add(msg::kWarnNoteNumber);
            cancel = true;
        }
        const unsigned signature = (flags & 0x70000000u) >> 28;
        if (signature >= 1 && signature <= 6) {
            add(msg::kWarnSignature);
            add(msg::kSigSoftware - 1 + static_cast<int>(signature));
        }
        if (flags & 0x00020000u) add(msg::kWarnPcmRateAdjusted);
        if (flags & 0x00100000u) add(msg::kNotesTied);
        if (flags & 0x00080000u) add(msg::kWarnMonoNotes);
    } else if (converterType == cnvtype::kMonoNotesOnly) {
        if (flags & 0x00080000u) add(msg::kWarnMonoNotes);
    }
    if (text.empty()) return 1;
    // What a Standard MIDI File's import changed, and what a Tunlet save's
    // conversion left out (that save writes its file whatever the answer),
    // are true of a batch run's output only once it is written. An ORVA
    // save's report is why it writes nothing, and is said at once.
    const bool decidesNothing = IsSmfConverter(converterType) || converterType == cnvtype::kZr3OrvaTunlet ||
                                converterType == cnvtype::kZr5OrvaTunlet;
    if (IsBatchMode() && decidesNothing) {
        BatchLoss(text);
        return 0;
    }
    return MessageBoxText(0, text, kMbIconExclamation | (cancel ? kMbOkCancel : kMbOk), 0);
}

bool CKwtApp::ReportImportResult(int flags)
{
    if (flags < 0) return false;
    std::string text;
    if (flags & 0x1) text += LoadString(msg::kWarnBankAdjusted);
    if (flags & 0x20) text += LoadString(msg::kWarnPcmRateAdjusted);
    // A batch run goes on to convert the song, and the conversion refuses a
    // program change over a sounding note itself, saying where it is: said
    // here too, the refusal would be printed twice.
    if ((flags & 0x200) && !IsBatchMode()) text += LoadString(msg::kProgramChangeOnSounding);
    if (text.empty()) return true;
    // What the import adjusted, as the conversion's report above.
    if (IsBatchMode())
        BatchLoss(text);
    else
        MessageBoxText(0, text, kMbIconExclamation | kMbOk, 0);
    return true;
}

bool CKwtApp::ReportContentWarnings(int flags)
{
    if (flags < 0) return true;
    bool allOk = true;
    const struct { int bit, id; } kWarnings[] = {{0x40, msg::kWarnStopPoint}, {0x80, msg::kWarnStreamPcmInterval}, {0x100, msg::kWarnPairedStreamPcm}};
    for (const auto& w : kWarnings)
        if ((flags & w.bit) && AppMessageBox(w.id) != kIdOk) allOk = false;
    return allOk;
}

bool SayWhySongHasNoNote(CKwtApp& app)
{
    const CZR1Doc* doc = app.GetDocument();
    if (!doc) return false;
    const auto isNoteOn = [](const CMidiEvent* e) { return e->Classify() == kEventNoteOn; };
    const CMidiEventList& pcm = doc->GetMidiListPCM();
    if (std::any_of(doc->GetMidiList().begin(), doc->GetMidiList().end(), isNoteOn)) return false;
    if (std::any_of(pcm.begin(), pcm.end(), [&](const CMidiEvent* e) { return isNoteOn(e) && e->GetPlayFlag() != 0; }))
        return false;
    // The Stream PCM notes without a wave have their own line, which waits
    // for a written file: this one says it again as the reason.
    if (std::any_of(pcm.begin(), pcm.end(), isNoteOn))
        app.AppMessageBox(msg::kSaveSongStreamNotesOnly);
    else if (const int left = doc->GetLoadLosses().NotesLeftOut(); left > 0)
        app.AppMessageBox(msg::kSaveSongNotesAllLeftOut, {left});
    else
        app.AppMessageBox(msg::kSaveSongNoNotes);
    return true;
}
