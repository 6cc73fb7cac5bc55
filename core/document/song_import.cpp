// The document's Standard MIDI File loads (CSongImport): the dispatch by
// chip mode and the import through the SMF converter of chip modes ZR-3 and
// ZR-5, with the checks of an imported song. The chip-mode-1/2 reader is in
// song_smf_zr12.cpp, the ZR-1/ZR-2 reshaping after a load in
// song_zr12_reshape.cpp and song_note_overlaps.cpp, the ZR-1 song file in
// song_zr1_file.cpp.
#include "core/document/song_import.h"

#include "core/document/song_import_support.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/document_io_services.h"
#include "core/services/editor_view_services.h"
#include "core/services/chip_profile.h"
#include "core/document/song_file_limit.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/voices/voice_library.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <climits>
#include <cstring>
#include <memory>
#include <utility>

using namespace song_import_detail;

namespace {

// The SMF converter's flag that asks for the GV part.
constexpr uint32_t kImportFlagGv = 0x00000004;

} // namespace

// ---- Standard MIDI File import ----

int CSongImport::LoadSmf(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return LoadSmfImage(std::move(file));
}

int CSongImport::LoadSmfImage(std::vector<uint8_t> file)
{
    // A division in SMPTE frames (top bit set) counts no ticks per quarter
    // note: no chip mode reads such a file, and it says so rather than
    // letting a later step find the song too short or its file malformed.
    if (file.size() >= 14 && std::memcmp(file.data(), "MThd", 4) == 0 && (file[12] & 0x80)) {
        AppMessageBox(msg::kOpenSmpteTiming);
        return 0;
    }
    if (App().GetProfileInt("Setting", "GVSG", 0) != 0) App().WriteProfileInt("Setting", "GVType", 0);
    const chip::Profile& row = chip::ProfileOf(ZrMode());
    switch (row.songs) {
    case chip::SongPath::kZr1:
    case chip::SongPath::kZr2:
        return ReadSmfZR1Image(file.data(), file.size());
    case chip::SongPath::kConverter: {
        const int result = ImportSmfThroughConverter(std::move(file), 0);
        // The Velocity Change window (ZR-5 only) lists the channels the
        // mode setting gives the song.
        if (result && row.mode == chip::kZr5)
            if (IVelocityChangeDlg* dialog = MainFrame().GetVelocityChangeDlg())
                dialog->FillChannelCombo(m_doc.GetZR3ModeSetting());
        return result;
    }
    case chip::SongPath::kNone:
        break;
    }
    return 0;
}

int CSongImport::ConvertFromSMF_ZR3(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ImportSmfThroughConverter(std::move(file), 0);
}

int CSongImport::ConvertFromSMF_ZR3Image(const std::vector<uint8_t>& file)
{
    return ImportSmfThroughConverter(file, 0);
}

int CSongImport::ReloadFromSmf(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ImportSmfThroughConverter(std::move(file), 1);
}

// The SMF converter's import: the file becomes a tool SMF image through the
// converter library, the codec decodes it, the rebuild takes it over and the
// imported song is checked.
int CSongImport::ImportSmfThroughConverter(std::vector<uint8_t> file, int reload)
{
    const ChipMode mode = ZrMode();
    const ContentsClass contentsClass = App().GetContentsClass();
    const int modeSetting = m_doc.GetZR3ModeSetting();
    const bool gvOn = App().IsGVOn();
    constexpr uint32_t kFlagA = 0x04000000;
    constexpr uint32_t kFlagB = 0x10000000;

    uint32_t flags = modeSetting == 1 ? 0x03u : modeSetting == 2 ? 0x0Bu : 0x01u;
    if (mode == chip::kZr5 && gvOn) flags |= kImportFlagGv;
    // The mode's SMF converter; the ZR-5 one for a mode that has none.
    const chip::Profile& chipRow = chip::ProfileOf(mode);
    const int type = chipRow.UsesConverters() ? chipRow.smfConverter : cnvtype::kZr5Smf;

    // The song's own tempos, which time its events where a user finds them:
    // the import plays a tempo outside its range at the nearer bound.
    IDocumentIoServices::SmfTempos songTempos = DocumentIo().TemposOfSmf(file.data(), file.size());
    // The program changes after a note-on at their tick, in the song's own
    // order, which the conversion does not keep: each file of the song names
    // those it plays a note of with another voice than a MIDI player.
    std::vector<IDocumentIoServices::SmfProgramAfterNote> afterNotes =
        DocumentIo().ProgramsAfterNotesOfSmf(file.data(), file.size());
    std::vector<uint8_t> image;
    const uint32_t converted = DocumentIo().ConvertSmfToToolImage(type, std::move(file), flags, image);
    if (converted == 0 || converted > 0x7FFFFFFFu) {
        // The library's plain failure, with none of its reason flags, is a
        // file it could not read: no file was to be created on an import.
        constexpr uint32_t kReasonFlags = 0x40000u | 0x8000000u | 0x2000000u;
        if (converted == 0x80000000u && !(flags & kReasonFlags)) AppMessageBox(msg::kCnvMalformedSmf);
        else if (converted) App().ReportConverterError(type, converted, flags);
        return 0;
    }
    App().ReportConverterWarnings(type, flags);
    if (image.size() > static_cast<size_t>(INT_MAX)) return 0;

    try {
        std::unique_ptr<IToolSmfCodec> codec = DecodeImportImage(image, reload);
        // The codec holds the song now: the image goes before the rebuild
        // makes the song's events.
        std::vector<uint8_t>().swap(image);
        if (!codec) return 0;
        AdjustImportedContentsInfo(codec->GetContentsInfo(), flags, gvOn, contentsClass);

        int rebuilt = 0;
        if (CheckContentsCodeType(*codec, mode, contentsClass)) {
            m_doc.m_convFlagA = (flags & kFlagA) ? 1 : 0;
            if (reload) {
                m_doc.m_convFlagB = (flags & kFlagB) ? 1 : 0;
                m_doc.ClearStmSize(1);
                if (DiffersFromCodec(*codec)) m_doc.SetModified(0);
                rebuilt = init(*codec, 0, 0);
                m_doc.m_contentsInfo.SetLcFirst(static_cast<uint8_t>(m_doc.GetUserLanguageCode()));
            } else {
                rebuilt = init(*codec, 1, 1);
            }
        }
        if (rebuilt == 1) {
            m_doc.m_loadLosses.sourceTempos = std::move(songTempos.tempos);
            m_doc.m_loadLosses.sourceDivision = songTempos.division;
            m_doc.m_loadLosses.programsAfterNotes = std::move(afterNotes);
            CheckImportedSong(mode, contentsClass, modeSetting, reload);
        }
        if (!reload) {
            m_doc.SelectChannels(m_doc.m_loadChannelMask);
            FinishLoadZR12();
        }
        return rebuilt;
    } catch (...) {
        return 0;
    }
}

// The codec that decoded the converter's image (while the busy dialog
// shows); null when there is no codec, the reader refused the image or the
// user stopped at its report.
std::unique_ptr<IToolSmfCodec> CSongImport::DecodeImportImage(std::vector<uint8_t>& image, int reload)
{
    ScopedBusyDialog busy(1);
    std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(m_doc);
    if (!codec) return nullptr;
    codec->GetContentsInfo().SetLcFirst(m_doc.m_contentsInfo.GetLcFirst());
    codec->GetContentsInfo().SetLcSecond(m_doc.m_contentsInfo.GetLcSecond());
    codec->SetDensityWindow(static_cast<uint32_t>(App().GetProfileInt("Setting", "DensWidth", 500)));

    CByteStream stream(image.data(), static_cast<int>(image.size()));
    uint32_t result = 0;
    // The image is used only when the reader accepted it; a song it cannot
    // hold is said.
    if (codec->ConvertFromZR3Native(stream, &result, reload ? 0 : 1, 1) != 1) {
        if (result == IToolSmfCodec::kReadTooManyVoices) AppMessageBox(msg::kSmfTooManyVoices);
        return nullptr;
    }
    if (!App().ReportImportResult(static_cast<int>(result))) return nullptr;
    NameNotesNotRead(*codec);
    return codec;
}

// The decoded contents information as this installation keeps it: the
// mode setting's type code, the GV variant of the type, and the Tunlet
// class's fixed class and type.
void CSongImport::AdjustImportedContentsInfo(CContentsInfo& info, uint32_t flags, bool gvOn, ContentsClass contentsClass)
{
    info.ComposeContentsType(info.GetTargetZRMode(), info.GetContentsTypeGroup(), m_doc.GetModeSettingCode());
    if (gvOn && (flags & kImportFlagGv)) {
        if (info.GetContentsType() == 0x34) info.SetContentsType(0x35);
        else if (info.GetContentsType() == 0x36) info.SetContentsType(0x37);
    }
    if (contentsClass == contents::kClass4) {
        CContentsInfo copy = info;
        copy.SetContentsClass(0);
        copy.SetContentsType(0xF0);
        info = copy;
    }
}

// After a rebuilt import: the density and RAM warnings, the library's basic
// waveforms of a fresh import, the velocity dialog of a reload and the
// first playing channel's light in contents class 3.
void CSongImport::CheckImportedSong(ChipMode mode, ContentsClass contentsClass, int modeSetting, int reload)
{
    if (contentsClass == contents::kClass1 || contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8) {
        if (m_doc.GetMaxDensity() > 1000) AppMessageBox(msg::kConvertMaxDensity);
        if (m_doc.GetAverageDensity() > 500) AppMessageBox(msg::kConvertAverageDensity);
    }
    if (!reload) TakeLibraryBasicWaves();
    if (chip::IsZr35(mode)) {
        const int limit = m_doc.GetRamLimit();
        bool over = false;
        if (contentsClass == contents::kClass4) {
            for (int part = 1; part <= 4; ++part) over = over || m_doc.GetPartRamSize(part) > limit;
        } else {
            over = m_doc.GetUsedRamSize() > limit;
        }
        if (over) AppMessageBox(msg::kConvertRamOverflow);
    }
    if (reload && mode == chip::kZr5)
        if (IVelocityChangeDlg* dialog = MainFrame().GetVelocityChangeDlg()) dialog->FillChannelCombo(modeSetting);
    if (contentsClass == contents::kClass3) LightFirstPlayingChannel();
}

// The voice library's basic waveforms that the FM voices select and the
// song does not hold yet go to the song and the device.
void CSongImport::TakeLibraryBasicWaves()
{
    bool marked[kBasicWaveSlots] = {};
    for (int i = 0; i <= m_doc.m_voiceSlotCount && i < kVamEntries; ++i) {
        if (m_doc.m_vam.IsFree(i)) continue;
        const CVoiceItem& voice = *m_doc.m_vam.GetVoiceItem(i);
        if (voice.GetKind() != 0) continue;
        for (int op = 1; op <= voice.GetOperatorCount(); ++op) {
            const unsigned slot = voice.GetWaveSelect(op);
            if (slot < static_cast<unsigned>(kBasicWaveSlots)) marked[slot] = true;
        }
    }
    CVoiceLibrary* library = App().GetVoiceLibrary();
    for (int slot = 0; slot < kBasicWaveSlots && library; ++slot) {
        const CNamedBlock* wave = marked[slot] && !m_doc.m_basicWaves[slot] ? library->GetBasicWave(slot) : nullptr;
        if (!wave) continue;
        m_doc.SetBasicWave(slot, wave);
        m_doc.m_setupData.SetBasicWave(slot, m_doc.m_basicWaves[slot].get());
        Device().SendDeleteWaveTableData(slot);
        Device().SendWaveTableData(slot, m_doc.m_basicWaves[slot]->GetData(), m_doc.m_basicWaves[slot]->GetDataSize());
    }
}

// Without any lit channel, the channel of the first sounding note-on lights.
void CSongImport::LightFirstPlayingChannel()
{
    bool lit = false;
    for (int ch = 0; ch < kChannels; ++ch) lit = lit || m_doc.GetChannelLED(ch);
    if (lit) return;
    int first = -1;
    for (const CMidiEventList* list : {&m_doc.m_events.List(), &m_doc.m_events.PcmList()}) {
        for (const CMidiEvent* e : *list)
            if (IsNoteOnEvent(*e) && e->GetByte(2) > 0) {
                first = ChannelOf(*e);
                break;
            }
        if (first >= 0) break;
    }
    if (first >= 0) m_doc.SetChannelLED(first, 1);
}

bool CSongImport::DiffersFromCodec(IToolSmfCodec& codec) const
{
    auto differs = [](const CMidiEventList& events, CMidiItemList& items) {
        if (static_cast<size_t>(items.GetCount()) != events.size()) return true;
        CMidiItemListIter it(items);
        CMidiItem* item = nullptr;
        for (const CMidiEvent* e : events) {
            if (!it.Step(item) || !e->IsSameAsItem(*item)) return true;
        }
        return false;
    };
    return differs(m_doc.m_events.List(), codec.GetItemList()) || differs(m_doc.m_events.PcmList(), codec.GetPcmItemList());
}
