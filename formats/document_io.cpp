#include "formats/document_io.h"

#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/output_image_builders.h"
#include "formats/smf_file_check.h"
#include "formats/voice_change_lines.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// The most image the converter writes for a file: seven bytes a byte of
// the file, and a declaration for each voice the song plays.
uint64_t ImageCapacity(std::size_t fileBytes)
{
    return uint64_t(CNV_SMF_IMAGE_BYTES_PER_FILE_BYTE) * fileBytes +
           uint64_t(CNV_SMF_MAX_VOICES) * CNV_SMF_VOICE_DECLARATION_BYTES;
}

// The message that names what is wrong with a file the folder or the
// converter could not read; false when the file reads well (its failure is
// then the converter's own, which its result code tells). Without
// `converterFaults` a fault that only the converter refuses (a first master
// volume above 127) is not said either.
bool SayFileFault(const uint8_t* data, std::size_t size, bool converterFaults = true)
{
    using smfcheck::Fault;
    const smfcheck::SmfFault f = smfcheck::FindSmfFault(data, size);
    if (!converterFaults && f.kind == Fault::kMasterVolume) return false;
    const long long offset = static_cast<long long>(f.offset);
    const long long tick = static_cast<long long>(f.tick);
    switch (f.kind) {
    case Fault::kNone: return false;
    case Fault::kNotSmf: AppMessageBox(msg::kSmfNotStandardMidi); break;
    case Fault::kRiffMidi: AppMessageBox(msg::kSmfRiffMidi); break;
    case Fault::kHeaderCut: AppMessageBox(msg::kSmfHeaderCut); break;
    case Fault::kHeaderLength: AppMessageBox(msg::kSmfHeaderLength, {f.value}); break;
    case Fault::kFormat: AppMessageBox(msg::kSmfFormatUnsupported, {f.value}); break;
    case Fault::kNoTracks: AppMessageBox(msg::kSmfNoTracks); break;
    case Fault::kDivisionZero: AppMessageBox(msg::kSmfDivisionZero); break;
    case Fault::kTracksMissing: AppMessageBox(msg::kSmfTracksMissing, {f.value, f.count}); break;
    case Fault::kNotATrack: AppMessageBox(msg::kSmfNotATrack, {f.track, offset, f.found}); break;
    case Fault::kForeignChunk: AppMessageBox(msg::kSmfForeignChunk, {f.track, offset, f.found}); break;
    case Fault::kTrackCut: AppMessageBox(msg::kSmfTrackCut, {f.track, f.value, f.count}); break;
    case Fault::kRunningStatusAcrossTracks: AppMessageBox(msg::kSmfRunningStatusAcrossTracks, {f.track, offset}); break;
    case Fault::kDataWithoutStatus: AppMessageBox(msg::kSmfDataWithoutStatus, {f.track, offset}); break;
    case Fault::kEventCut: AppMessageBox(msg::kSmfEventCut, {f.track, offset}); break;
    case Fault::kStatusAsData: AppMessageBox(msg::kSmfStatusAsData, {f.track, offset}); break;
    case Fault::kLongNumber: AppMessageBox(msg::kSmfLongNumber, {f.track, offset}); break;
    case Fault::kSystemMessage: AppMessageBox(msg::kSmfSystemMessage, {f.track, offset, f.value}); break;
    case Fault::kShortTempo: AppMessageBox(msg::kSmfShortTempo, {f.track, tick, f.value}); break;
    case Fault::kMasterVolume: AppMessageBox(msg::kSmfMasterVolume, {f.track, tick, f.value}); break;
    }
    return true;
}

// Of the parameter controllers the converter keeps a pitch-bend range of 0
// to 24 semitones only: the other parameter messages, and controller 38, are
// named per channel.
void SayParametersLeftOut(const std::vector<uint8_t>& file)
{
    const CMessagesLeftOut left = smfcheck::ParameterMessagesLeftOut(file.data(), file.size());
    if (!left.empty()) AppMessageBox(msg::kSmfParametersLeftOut, {MessageCountLines(left, true)});
}

// The program changes the converter made play another voice than the song
// selects, which its warning bit only says a bank was adjusted: one line a
// channel and change (the song's voice and the one played), with the times
// of its program changes in the song.
void SayVoiceChanges(const std::vector<uint8_t>& file, const std::vector<CnvVoiceChange>& changes)
{
    if (changes.empty()) return;
    std::vector<uint64_t> ticks;
    for (const CnvVoiceChange& c : changes) ticks.push_back(c.tick);
    // The song's times, with the import's beside them where it plays the
    // song at other tempos (tempos it brings into its range, a tick of
    // whole microseconds).
    std::vector<std::string> times;
    for (const smfcheck::TickTimes& t : smfcheck::TimesOfTicks(file.data(), file.size(), ticks))
        times.push_back(SongTimeText(t.songMs, t.songSeconds, t.importMs, t.importSeconds));
    AppMessageBox(msg::kSmfVoicesChanged, {VoiceChangeLines(changes, times)});
}

// What a conversion changed that its warning bits cannot name: the tempos
// it brought into its range, per channel the notes it tied into the note of
// their key that still sounded (the notes the image holds fewer of than the
// file), and between the two, per channel, the parameter messages it left
// out and the program changes it made play another voice.
void SayChanges(const std::vector<uint8_t>& file, const std::vector<uint8_t>& image, uint32_t flags,
                const std::vector<CnvVoiceChange>& voiceChanges)
{
    const std::vector<smfcheck::TempoAt> tempos = smfcheck::TemposOutsideImportRange(file.data(), file.size());
    if (!tempos.empty()) {
        const std::string list = BoundedList(
            tempos.size(),
            [&](std::size_t i) { return ItemWithDetail(std::to_string(tempos[i].tempo), std::to_string(tempos[i].tick)); },
            ListedItems::kValues);
        AppMessageBox(msg::kSmfTemposBrought, {list});
    }

    SayParametersLeftOut(file);
    SayVoiceChanges(file, voiceChanges);

    if (!(flags & CNV_WARN_SMF_NOTES_TIED)) return;
    const smfcheck::NoteCounts in = smfcheck::CountNoteOns(file.data(), file.size());
    const smfcheck::NoteCounts out = smfcheck::CountNoteOns(image.data(), image.size());
    for (int channel = 0; channel < 16; ++channel) {
        std::vector<std::string> keys;
        long long notes = 0;
        for (int key = 0; key < 128; ++key) {
            const std::size_t at = static_cast<std::size_t>(channel) * 128 + static_cast<std::size_t>(key);
            if (in[at] <= out[at]) continue;
            const uint32_t lost = in[at] - out[at];
            notes += lost;
            keys.push_back(ItemWithDetail(std::to_string(key), std::to_string(lost)));
        }
        if (notes)
            AppMessageBox(notes == 1 ? msg::kSmfNoteTiedOnKey : msg::kSmfNotesTiedOnKeys,
                          {channel + 1, notes, JoinedList(keys)});
    }
}

} // namespace

uint32_t CDocumentIo::ConvertSmfToToolImage(int converterType, std::vector<uint8_t> file, uint32_t& flags,
                                            std::vector<uint8_t>& image)
{
    image.clear();
    if (file.empty()) return SayFileFault(file.data(), file.size()) ? 0 : CNV_ERR_ILLEGAL_FORMAT;
    const uint64_t capacity = ImageCapacity(file.size());
    // The record's counts are 32-bit: a file whose image could not be
    // counted is refused before anything is allocated for it.
    if (capacity > UINT32_MAX) return CNV_ERR_OUTPUT_OVERFLOW;

    try {
        CCnvLibrary library;
        // The folder leaves the file as it is when it fails, and puts the
        // folded file in its place when it folds: `file` is then what the
        // converter reads.
        const uint32_t folded = library.FoldSmf1To0(file);
        if (folded == CNV_ERR_ILLEGAL_FORMAT && SayFileFault(file.data(), file.size())) return 0;
        if (folded != 0) return folded;
        const uint32_t result = library.ConvertBytes(converterType, CCnvLibrary::kFrom, file, capacity, flags, image);
        // No library or entry: said here, as the file's faults are (a
        // window keeps it silent, a batch run names the converter type);
        // the 0 then stands for a failure already said.
        if (result == 0) ReportConverterError(converterType, 0, flags);
        if (CNV_SUCCEEDED(result)) {
            SayChanges(file, image, flags, library.GetVoiceChanges(converterType));
        } else if (result == CNV_ERR_FAILED && SayFileFault(file.data(), file.size())) {
            // The converter's plain failure on a file that is not what it
            // reads: named above, whatever warning bits it had set before
            // it met the fault.
            return 0;
        }
        return result;
    } catch (const std::bad_alloc&) {
        image.clear();
        return CNV_ERR_OUTPUT_OVERFLOW;
    }
}

CDocumentIo::SmfTempos CDocumentIo::TemposOfSmf(const uint8_t* data, std::size_t size)
{
    smfcheck::FileTempos file = smfcheck::TemposOf(data, size);
    return {file.division, std::move(file.tempos)};
}

std::vector<CDocumentIo::SmfProgramAfterNote> CDocumentIo::ProgramsAfterNotesOfSmf(const uint8_t* data, std::size_t size)
{
    std::vector<SmfProgramAfterNote> found;
    for (const smfcheck::ProgramAfterNote& p : smfcheck::ProgramChangesAfterNotes(data, size))
        found.push_back({p.channel, p.tick, p.ms, p.allNotes, p.lastNoteOnly});
    return found;
}

bool CDocumentIo::SaySmfFormFault(const uint8_t* data, std::size_t size)
{
    // The chip-mode-1/2 reader takes a first master volume above 127 as it
    // stands; a tempo event too short to hold a tempo it refuses, as the
    // converter does.
    return SayFileFault(data, size, false);
}

void InstallDocumentIo()
{
    static CDocumentIo io;
    InstallDocumentIoServices(&io);
}

void RemoveDocumentIo()
{
    InstallDocumentIoServices(nullptr);
}
