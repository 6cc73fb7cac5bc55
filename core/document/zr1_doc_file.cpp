// Loading and saving the document by file kind.
#include "core/document/zr1_doc.h"

#include "core/document/program_changes_left_out.h"
#include "core/services/app_services.h"
#include "core/document/archive.h"
#include "core/services/modes.h"
#include "core/services/system_reason.h"
#include "platform/atomic_file.h"
#include "strings/string_ids.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Thrown by a store whose image build failed: the builder has said why.
constexpr int kBuildFailed = 1;

// The last four characters of a name, lower case ("" when shorter).
std::string LastFour(const std::string& name)
{
    if (name.size() < 4) return {};
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

bool IsEmptyImage(const CByteStream* image) { return !image || image->GetSize() == 0; }

// The message of a save that could not write its file, in every chip mode:
// its first line names the kind of file saved, its second the file and the
// system's reason, in the box and so in a batch run's lines on standard
// error. The Save As that follows in a window would otherwise come back
// without a word.
void ReportSaveError(const std::string& path, int error)
{
    const std::string ext = LastFour(path);
    const int id = ext == ".tnf"   ? msg::kSaveTunletNotWritten
                   : ext == ".mmf" ? msg::kSaveOrvaNotWritten
                   : ext == ".mld" ? msg::kSaveMldNotWritten
                                   : msg::kSaveFileNotWritten;
    AppMessageBox(id, {path, SystemReason(error)});
}

COrvaBuildOptions SaveBuildOptions()
{
    COrvaBuildOptions options;
    options.interactive = 1;
    options.timebase = 1;
    options.compress = 0;
    options.dvxOption = 0;
    return options;
}

} // namespace

void CZR1Doc::Serialize(CArchive& archive)
{
    if (archive.IsLoading()) {
        LoadArchive(archive);
        return;
    }

    // A first image that is missing, or empty after an earlier failed build,
    // is built now. When the build fails nothing is stored: an empty file
    // would replace the song, and the document is not saved.
    if (IsEmptyImage(m_images[0].get())) {
        const int built = MakeOrvaImages(SaveBuildOptions());
        if (!built || IsEmptyImage(m_images[0].get())) {
            DeleteOutputImages();
            throw kBuildFailed;
        }
    }
    const CByteStream& image = *m_images[0];
    archive.Bytes().assign(image.GetData(), image.GetData() + image.GetSize());
    m_images[0].reset();
    m_changeFlags = 2;
}

void CZR1Doc::PrepareSongLoad()
{
    for (int ch = 0; ch < kChannels; ++ch) {
        m_setupData.SetChannelBankMSB(ch, 255);
        m_setupData.SetChannelBankLSB(ch, 255);
        m_setupData.SetChannelProgram(ch, 255);
        m_setupData.SetChannelVolume(ch, 255);
    }
    m_vam.ResetAll(0);
    m_stmSlots.Reset();
}

void CZR1Doc::LoadArchive(CArchive& archive)
{
    PrepareSongLoad();
    const std::string ext = LastFour(archive.GetFilePath());
    const std::vector<uint8_t>& bytes = archive.Bytes();
    int kind = 0;
    // ORVA files (".mmf", ".tnf", ".mld") and every other kind are refused.
    if (ext != ".zr1" && ext != ".mid" && ext != ".z3n" && ext != ".z5n") throw 0;
    // An empty file is named as such, rather than as a file of the wrong
    // form, in every chip mode.
    if (bytes.empty()) {
        if (m_loadMessages) AppMessageBox(msg::kOpenFileEmpty, {archive.GetFilePath()});
        throw 0;
    }
    if (ext == ".zr1") {
        // Only chip mode ZR-1 plays ZR-1 songs: a good file is not called
        // malformed in another.
        if (ZrMode() != chip::kZr1) {
            if (m_loadMessages) AppMessageBox(msg::kOpenZr1OtherChipMode);
            throw 0;
        }
        if (!ReadZR1Image(bytes.data(), bytes.size())) {
            if (m_loadMessages) AppMessageBox(msg::kOpenZr1SmfIllegalFormat);
            throw 0;
        }
        m_events.EditTiming().SetTimebaseOption(4);
        m_events.EditTiming().SetTimebaseMs(480);
        kind = 4;
    } else if (ext == ".mid") {
        // The import takes the file's bytes over: they go once converted.
        if (!LoadSmfImage(std::move(archive.Bytes()))) throw 0;
        m_events.EditTiming().SetTimebaseOption(24);
        QuantizeTempoForTimebase(m_events.Timing().GetTempo(), 24);
        m_events.EditTiming().SetTimebaseOption(4);
        kind = 5;
    } else {
        kind = ReadNativeSong(bytes.data(), bytes.size(), ext == ".z3n");
    }
    FinishSongLoad(kind);
}

int CZR1Doc::ReadNativeSong(const uint8_t* data, size_t size, bool z3n)
{
    const int read = ReadNativeImage(data, size);
    if (read != 1) {
        // A refusal has said its own reason.
        if (read != CSongImport::kNativeRefused && m_loadMessages) AppMessageBox(msg::kOpenFileIllegalFormat);
        throw 0;
    }
    // Chip modes 1 and 2 play it at one tempo of the table, as a Standard
    // MIDI File.
    if (chip::IsZr12(ZrMode())) QuantizeTempoForTimebase(m_events.Timing().GetTempo(), 24);
    return z3n ? 6 : 7;
}

int CZR1Doc::LoadNativeSong(const uint8_t* data, size_t size, bool z3n)
{
    try {
        PrepareSongLoad();
        FinishSongLoad(ReadNativeSong(data, size, z3n));
        return 1;
    } catch (int) {
        return 0;
    }
}

void CZR1Doc::FinishSongLoad(int kind)
{
    m_loadKind = kind;
    // A chip-mode-1/2 song read from a Standard MIDI File or a native song
    // file keeps the file's ticks: its division stays the one the load timed
    // them at (the file's, or for a native song of division 0 the one its
    // tick length gave), or it would play at another speed and be written
    // at another length.
    const int division = m_events.Timing().GetDivision();
    const bool fileTicks = kind == 5 || (kind >= 6 && division > 0 && division < 0x8000);
    if (!(fileTicks && chip::IsZr12(ZrMode()))) m_events.EditTiming().SetDivision(480);
    if (chip::IsZr12(ZrMode())) m_events.EditTiming().SetTimebaseMs(m_events.Timing().GetTimebaseOption());
    m_loading = 0;
    // The validations below delete what the chip cannot keep: the program
    // changes among it are named once, when the song is in.
    m_programChangesHeld.emplace();
    // Rehearsal marks and the start point pass the marker checks now that
    // the song is in: each moves to the song start and back to its tick.
    for (int markKind = 1; markKind <= 8; ++markKind) {
        const int tick = m_markerPoints[markKind];
        if (tick == 0 || tick == -1) continue;
        SetMarkerPoint(markKind, 0, 1);
        SetMarkerPoint(markKind, tick, 1);
    }
    ValidateMidiList(0);
    const CProgramChangesLeftOut deleted = std::move(*m_programChangesHeld);
    m_programChangesHeld.reset();
    // Said for the channels the chip plays; those of the other channels
    // wait with the song for the file that holds them (a ZR-1 Standard MIDI
    // File of all 16 channels). A batch run writes one file: they all wait
    // for it, which names those of its channels in one list.
    if (App().IsBatchRun()) {
        m_loadLosses.programChanges = deleted;
    } else {
        SayProgramChangesLeftOut(*this, deleted.Of(0, m_usableChannels), false);
        m_loadLosses.programChanges = deleted.Of(m_usableChannels, kChannels);
    }
    m_changeFlags = 2;
}

int CZR1Doc::OnSaveDocument(const std::string& path)
{
    const ChipMode mode = ZrMode();
    const ContentsClass contentsClass = App().GetContentsClass();
    const bool tunlet = chip::IsZr35(mode) && contentsClass == contents::kClass4;
    m_savedFiles.clear();

    if (tunlet && !IsEditLocked()) {
        if (!SaveTunletParts(path)) return 0;
    } else {
        const int flags = m_changeFlags;
        CArchive archive(CArchive::store, path);
        try {
            Serialize(archive);
        } catch (int) {
            return 0;
        } catch (...) {
            // Only taking the image's bytes can throw here: memory ran out.
            ReportSaveError(path, ENOMEM);
            return 0;
        }
        const std::vector<uint8_t>& bytes = archive.Bytes();
        errno = 0;
        if (!platform::WriteFileAtomically(path, bytes.data(), bytes.size())) {
            const int error = errno;
            m_changeFlags = flags;
            ReportSaveError(path, error);
            return 0;
        }
        NoteSavedFile(path);
        if (tunlet) AppLogMessage(msg::kLogSaveOrva, path);
    }
    SetPathName(path);
    return 1;
}

int CZR1Doc::SaveTunletParts(const std::string& path)
{
    bool allEmpty = true;
    for (const auto& image : m_images) allEmpty = allEmpty && IsEmptyImage(image.get());
    if (allEmpty) {
        const int built = MakeOrvaImages(SaveBuildOptions());
        bool anyBytes = false;
        for (const auto& image : m_images) anyBytes = anyBytes || !IsEmptyImage(image.get());
        if (!built || !anyBytes) {
            DeleteOutputImages();
            return 0;
        }
    }
    // A part's file name is made from the last four characters of the path,
    // so a path of no more than four characters names no file.
    if (path.size() <= 4) {
        ReportSaveError(path, EINVAL);
        return 0;
    }
    for (int part = 1; part <= kOutputImages; ++part) {
        std::unique_ptr<CByteStream>& image = m_images[part - 1];
        if (IsEmptyImage(image.get())) continue;
        const std::string name =
            part == 1 ? path
                      : path.substr(0, path.size() - 4) + "_" + std::to_string(part) + path.substr(path.size() - 4);
        errno = 0;
        if (!platform::WriteFileAtomically(name, image->GetData(), static_cast<std::size_t>(image->GetSize()))) {
            ReportSaveError(name, errno);
            return 0;
        }
        // The log records files written, so a part is logged only once it is.
        AppLogMessage(msg::kLogSaveOrva, name);
        NoteSavedFile(name);
        image.reset();
        m_changeFlags = 2;
    }
    return 1;
}
