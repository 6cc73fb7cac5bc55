// The File menu's conversions that do not go through Save: Export to ZR-1,
// Export to ZR-3 Hardware Format, Export to SMF, Import from ZR-1 and
// Convert Voice List.
#include "app/kwt_app.h"

#include "app/document_file_ops.h"
#include "app/file_command_paths.h"
#include "app/message_format.h"
#include "app/no_note_refusal.h"
#include "core/document/program_changes_left_out.h"
#include "core/services/bounded_list.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/output_image_builders.h"
#include "formats/zr1_song_image.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_list_conversion.h"
#include "core/voices/voice_set.h"
#include "core/voices/zr1_loudness.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "platform/file_path.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace settings;

namespace {

constexpr int kDefaultDirOutput = 1;
constexpr int kZr1Header = 84;

using contents::IsMelodyClass;

bool IsByteCount(uint32_t result) { return result >= 1 && result <= 0x7FFFFFFF; }

// The converter's mode bits from the profile's "ZR-3_ModeSetting".
uint32_t ModeSettingFlags(int setting)
{
    switch (setting) {
    case 1: return 0x03;
    case 2: return 0x0B;
    default: return 0x01;
    }
}

// Converts a tool SMF image with the converter library of the type (CnvTo)
// into an output block of `factor` times the image's length, through the
// file operations' seam. Answers the library's result (a count past the
// block is an overflow); `output` holds the bytes written. `flags` goes in
// with the request's flags and comes back with the library's.
uint32_t ConvertToolSmfImage(IDocumentFileOps& ops, const CByteStream& image, int type, std::size_t factor,
                             std::vector<uint8_t>& output, uint32_t& flags)
{
    // A converter may write into its input: hand it a copy.
    std::vector<uint8_t> input(image.GetData(), image.GetData() + image.GetSize());
    return CCnvLibrary::CallWithBuffers(input.data(), input.size(), uint64_t(input.size()) * factor, flags, output,
                                        [&](CnvParam& param) { return ops.Convert(param, type, CCnvLibrary::kTo); });
}

// The song's texts that an export to a Standard MIDI File did not write
// (the library's warning flag): the lyric-language header names the codes
// JP, L1 and KR only. Said beside the library's own warning, with the texts
// and the song's code.
void SayTextsNotWritten(CKwtApp& app, const CZR1Doc& doc, uint32_t flags)
{
    if (!(flags & CNV_WARN_INVALID_INFO)) return;
    const CContentsInfo& info = doc.GetContentsInfo();
    const CContentsText& texts = info.GetTexts();
    const std::pair<const std::string*, int> named[] = {
        {&texts.GetTitle(), str::kSongTextTitle},       {&texts.GetComposer(), str::kSongTextComposer},
        {&texts.GetLyricist(), str::kSongTextLyricist}, {&texts.GetArranger(), str::kSongTextArranger},
        {&texts.GetArtist(), str::kSongTextArtist},     {&info.GetCopyright(), str::kSongTextCopyright}};
    std::vector<std::string> unwritten;
    for (const auto& [text, id] : named)
        if (!text->empty()) unwritten.push_back(app.GetMessageText(id));
    if (unwritten.empty()) return;
    const std::string list = JoinedList(unwritten);
    static constexpr const char* kLanguageCodes[] = {"JP", "L1", "KR", "HZ", "B5", "CY", "VN"};
    const uint8_t code = info.GetTextCodeType();
    const std::string codeName = code == 0x23 ? "UTF-8"
                                 : code == 0x20 ? "UTF-16"
                                 : code < std::size(kLanguageCodes) ? kLanguageCodes[code]
                                                                    : app.GetMessageText(str::kTextCodeNone);
    app.AppMessageBox(msg::kSmfTextsNotWritten, {list, codeName});
}

// What a ZR-1 file cannot keep of the song, said when one is written: read
// back, its channels play at their first volume throughout, without pan or
// expression and with the voice they start with (a later bank select goes
// with the voice it chooses), and the channels that play come back as
// channels 1, 2, ... in their order. Modulation rides in the note words and
// is kept.
void SayZr1ReadBackChanges(CKwtApp& app, const CZR1Doc& doc, const std::uint8_t* block)
{
    constexpr int kChipChannels = 4;
    constexpr int kBlockVolume = 32;
    bool plays[kChipChannels] = {};
    // A channel's voice frame holds the attenuation of its first volume,
    // the set-up's or else its first volume message: a later volume that
    // the chip plays at another attenuation is not held.
    int first[kChipChannels] = {-1, -1, -1, -1};
    std::vector<int> volumes[kChipChannels];
    CMessagesLeftOut controllers;
    auto addVolume = [&](int channel, int volume) {
        if (first[channel] < 0) {
            first[channel] = volume;
            return;
        }
        if (Zr1Attenuation(volume) == Zr1Attenuation(first[channel])) return;
        std::vector<int>& list = volumes[channel];
        if (std::find(list.begin(), list.end(), volume) == list.end()) list.push_back(volume);
    };
    for (int c = 0; c < kChipChannels; ++c)
        if (block[kBlockVolume + c] != CSetupData::kUnset) addVolume(c, block[kBlockVolume + c]);
    for (const CMidiEvent* e : doc.GetMidiList()) {
        if (e->m_length < 3) continue;
        const int channel = e->GetByte(0) & 0x0F;
        if (channel >= kChipChannels) continue;
        if (e->Classify() == kEventNoteOn && e->GetByte(2) != 0) plays[channel] = true;
        else if ((e->GetByte(0) & 0xF0) == 0xB0) {
            const int controller = e->GetByte(1);
            if (controller == 7) addVolume(channel, e->GetByte(2));
            else if (controller == 0 || controller == 10 || controller == 11) ++controllers[channel][controller];
        }
    }
    for (int c = 0; c < kChipChannels; ++c)
        if (!plays[c]) controllers.erase(c);
    std::vector<std::string> quiet;
    std::vector<std::string> moved;
    int playing = 0;
    for (int c = 0; c < kChipChannels; ++c) {
        if (!plays[c]) continue;
        ++playing;
        if (playing != c + 1) moved.push_back(ItemWithDetail(std::to_string(c + 1), std::to_string(playing)));
        if (volumes[c].empty()) continue;
        std::vector<std::string> values;
        for (const int v : volumes[c]) values.push_back(std::to_string(v));
        quiet.push_back(ItemWithDetail(std::to_string(c + 1), JoinedList(values)));
    }
    if (!quiet.empty()) app.AppMessageBox(msg::kZr1VolumesNotKept, {JoinedList(quiet)});
    if (!controllers.empty()) app.AppMessageBox(msg::kZr1ControllersNotKept, {MessageCountLines(controllers, true)});
    if (!moved.empty()) app.AppMessageBox(msg::kZr1ChannelsRenumbered, {playing, JoinedList(moved)});
}

} // namespace

// ---------------------------------------------------------------------------
// ZR-1 image

bool CKwtApp::BuildZr1Image(CByteStream& out, const std::uint8_t (&setupBlock)[272], std::string& reason,
                            std::vector<COrvaNoteOutcome>* outcomes)
{
    if (!m_pDocument) return false;
    CByteStream orva;
    if (!DocumentOps().BuildOrvaImage(*m_pDocument, orva, setupBlock)) {
        Ui().Beep();
        return false;
    }
    int ok = 0;
    const unsigned said = m_messagesShown;
    try {
        ok = DocumentOps().CompileZr1SongImage(orva, m_voiceLibrary.GetZR1Bank0(), m_voiceLibrary.GetZR1Bank1(), out,
                                               reason, outcomes, *m_pDocument);
    } catch (...) {
        if (m_pDocument->IsImageReady()) AppMessageBox(msg::kFileFormatError);
        return false;
    }
    if (!ok) {
        // A failure with a reason is told once: by the compile where it
        // named the note at fault, else here.
        if (!reason.empty() && m_messagesShown == said) AppMessageBox(msg::kFileFormatError);
        return false;
    }
    m_device.SetBoardImageLoaded(true);
    return true;
}

bool CKwtApp::OnFileExportZr1()
{
    if (!m_pDocument) return false;
    // A ZR-1 file holds a ZR-1 song: another chip mode makes none.
    if (m_zrMode != chip::kZr1) {
        AppMessageBox(msg::kExportZr1ChipMode, {m_zrMode});
        return false;
    }
    std::uint8_t block[CSetupData::kChannelBlockSize];
    m_pDocument->GetSetupBlock(block, 0);
    CByteStream image;
    std::string reason;
    std::vector<COrvaNoteOutcome> outcomes;
    if (!BuildZr1Image(image, block, reason, &outcomes)) {
        SayWhySongHasNoNote(*this);
        if (IsBatchMode()) BatchError(str::kBatchNoZr1Image);
        return false;
    }
    // The first word holds the image's length: a header alone has no step.
    const int size = image.GetSize();
    const int length = size >= 2 ? (image.GetData()[0] << 8) | image.GetData()[1] : 0;
    if (length <= kZr1Header) {
        Ui().Beep();
        if (IsBatchMode()) BatchError(str::kBatchZr1ImageNoStep);
        return false;
    }
    std::string path;
    if (IsBatchMode()) {
        path = m_strOutputPath;
    } else {
        const std::string comment = FormatMessageText(LoadString(str::kStepSize), {(size - kZr1Header) / 2});
        FilePanelValues values;
        values.comment = comment;
        if (!AskFileNameWithPanel(FilePanel::kComment, values, true, str::kExtZr1, str::kFilterZr1, kDefaultDirOutput, path))
            return false;
    }
    if (!WriteExportFile(path, image.GetData(), std::size_t(size))) return false;
    AppLogMessage(msg::kLogSaveOrva, path);
    SayZr12FileLosses(*m_pDocument, GetChipProfile().usableChannels, Zr12File::kZr1);
    SayZr12VelocitiesNotHeld(*m_pDocument, GetChipProfile().usableChannels);
    SayZr1NotesNotStruck(*m_pDocument, outcomes, image.GetData()[kZr1ImageTempo]);
    SayZr1ReadBackChanges(*this, *m_pDocument, block);
    SayZr1FileProgramChanges(*m_pDocument);
    return true;
}

// ---------------------------------------------------------------------------
// Hardware image and SMF export through the converter libraries

void CKwtApp::OnFileExportZr3Hardware()
{
    if (!m_pDocument) return;
    CZR1Doc& doc = *m_pDocument;
    if (!DocumentOps().CheckBeforeExport(doc)) return;
    CByteStream smf;
    const chip::Profile& row = GetChipProfile();
    if (!DocumentOps().MakeToolSmfImage(doc, smf, 0, 1, 1)) {
        if (row.UsesConverters()) AppMessageBox(IsMelodyClass(m_contentsClass) ? msg::kSaveFileIllegalStream : msg::kSaveOrvaIllegalStream);
        return;
    }
    // The command is offered in chip mode 3 only; a mode without converters
    // that is asked all the same converts as ZR-3 does.
    const int type = row.UsesConverters() ? row.hardwareConverter : cnvtype::kZr3Hardware;
    std::vector<uint8_t> output;
    uint32_t flags = ModeSettingFlags(GetProfileValue(kModeSetting));
    const uint32_t result = ConvertToolSmfImage(DocumentOps(), smf, type, 4, output, flags);
    if (!IsByteCount(result)) {
        ReportConverterError(type, result, flags);
        return;
    }
    std::string path;
    const bool zr5 = type == cnvtype::kZr5Hardware;
    if (!AskFileName(true, zr5 ? str::kExtZr5Hardware : str::kExtZr3Hardware, zr5 ? str::kFilterZr5Hardware : str::kFilterZr3Hardware, kDefaultDirOutput, path)) return;
    if (const int fault = SaveNameFault(path)) {
        AppMessageBox(fault);
        return;
    }
    // Exactly the bytes the converter wrote, never the buffer's capacity.
    const std::size_t count = output.size();
    if (WriteExportFile(path, output.data(), count)) {
        AppLogMessage(msg::kLogExportHardware, path);
        SayNotesTiedAtCap(doc.GetNotesTiedAtCap());
    }
}

bool CKwtApp::OnFileExportSmf()
{
    if (!m_pDocument) return false;
    CZR1Doc& doc = *m_pDocument;
    if (!DocumentOps().CheckBeforeExport(doc)) {
        if (IsBatchMode()) BatchError(str::kBatchSongNotExported);
        return false;
    }
    bool written = false;
    switch (GetChipProfile().songs) {
    case chip::SongPath::kZr1: {
        std::uint8_t block[CSetupData::kChannelBlockSize];
        doc.GetSetupBlock(block, 1);
        CByteStream smf;
        std::map<int, CNotesLeftOut> tiedAtCap;
        if (!DocumentOps().WriteSmfZR1(doc, smf, block, tiedAtCap)) {
            AppMessageBox(msg::kSaveOrvaSmfIllegalStream);
            SayWhySongHasNoNote(*this);
            if (IsBatchMode()) BatchError(str::kBatchSmfNotWritten);
        } else {
            std::string path;
            if (IsBatchMode()) path = m_strOutputPath;
            // A cancelled dialog writes and logs nothing.
            if (IsBatchMode() || AskFileName(true, str::kExtMid, str::kFilterMid, kDefaultDirOutput, path)) {
                written = WriteExportFile(path, smf.GetData(), std::size_t(smf.GetSize()));
                if (written) {
                    AppLogMessage(msg::kLogExportSmf, IsBatchMode() ? path : platform::FileNameOf(path));
                    // The file holds every channel: the notes the load left
                    // out of those the chip does not play are said here, as
                    // the load said those of the others.
                    for (int channel = std::max(doc.GetUsableChannelCount(), 0); channel < CSongLoadLosses::kChannels; ++channel)
                        SayLoadNoteLosses(doc.GetLoadLosses(), channel);
                    SayZr12FileLosses(doc, CSongLoadLosses::kChannels, Zr12File::kSmf);
                    SayNotesTiedAtCap(tiedAtCap, msg::kZr1SmfNoteTiedAtCap, msg::kZr1SmfNotesTiedAtCap);
                }
            }
        }
        break;
    }
    case chip::SongPath::kConverter: {
        const int failure = IsMelodyClass(m_contentsClass) ? msg::kSaveIllegalStream : msg::kSaveOrvaSmfIllegalStream;
        CByteStream image;
        const unsigned said = m_messagesShown;
        const int made = DocumentOps().MakeToolSmfImage(doc, image, 0, 1, 0);
        // A build that said why it refused (a program change over a
        // sounding note, with where it is) needs no second word.
        const bool explained = m_messagesShown != said;
        doc.NameUnwrittenStreamNotes();
        if (!made) {
            if (!explained) {
                AppMessageBox(failure);
                SayWhySongHasNoNote(*this);
                if (IsBatchMode()) BatchError(str::kBatchNoImage);
            }
        } else {
            const int type = GetChipProfile().smfConverter;
            std::vector<uint8_t> output;
            uint32_t flags = ModeSettingFlags(GetProfileValue(kModeSetting));
            const uint32_t result = ConvertToolSmfImage(DocumentOps(), image, type, 7, output, flags);
            if (!IsByteCount(result)) {
                // A converter that said why it refused needs no second word.
                const unsigned said = m_messagesShown;
                ReportConverterError(type, result, flags);
                if (m_messagesShown == said) {
                    AppMessageBox(failure);
                    if (IsBatchMode()) BatchError(str::kBatchConverterFailed);
                }
            } else {
                // The batch run's output, or the name the dialog takes.
                std::string path;
                bool named = IsBatchMode();
                if (named) {
                    path = m_strOutputPath;
                } else if (AskFileName(true, str::kExtMid, str::kFilterMid, kDefaultDirOutput, path)) {
                    if (const int fault = SaveNameFault(path)) AppMessageBox(fault);
                    else named = true;
                }
                written = named && WriteExportFile(path, output.data(), output.size());
                if (written) {
                    AppLogMessage(msg::kLogExportSmf, path);
                    // What the written file lacks, said alike in a window and
                    // in a batch run.
                    ReportConverterWarnings(type, flags);
                    SayTextsNotWritten(*this, doc, flags);
                    SayNotesTiedAtCap(doc.GetNotesTiedAtCap());
                    SayPressureLeftOut(doc.GetPressureLeftOut());
                    SayZr35ProgramsAfterNotes(doc, Zr35File::kSmf);
                }
            }
        }
        break;
    }
    case chip::SongPath::kZr2:
    case chip::SongPath::kNone:
        if (IsBatchMode()) BatchError(str::kBatchNoSmfExport);
        break;
    }
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
    }
    return written;
}

// ---------------------------------------------------------------------------
// Import from ZR-1, Convert Voice List

void CKwtApp::OnFileImportZr1()
{
    if (!CloseDocument(true)) return;
    std::string path;
    FilePanelValues values;
    if (AskFileNameWithPanel(FilePanel::kZr1Load, values, false, str::kExtZr1, str::kFilterZr1, -1, path)) {
        if (!EndsWithNoCase(path, ".zr1")) {
            CAppFileCommands::SayFileRefused(*this, path);
        } else {
            std::unique_ptr<CZR1Doc> doc = DocumentOps().NewDocument();
            doc->SetZR1LoadTempoOption(values.tempoFactor);
            const unsigned said = m_messagesShown;
            if (doc->OnOpenDocument(path)) {
                SetDocument(std::move(doc));
                if (m_pMainFrame) m_pMainFrame->OpenWindow(WindowKind::kScore);
                m_fileCommands.StartAtSongStart();
            } else {
                // The load says why a ZR-1 file it read is refused; one it
                // could not read is said here.
                CAppFileCommands::SaySongLoadFailure(*this, path, said, msg::kOpenFileIllegalFormatNamed);
            }
        }
    }
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateEventViews();
        m_pMainFrame->UpdateVoiceViews();
        m_pMainFrame->UpdateFrameTitle();
    }
}

void CKwtApp::OnFileConvertVoiceList()
{
    std::string path;
    if (!AskFileName(false, str::kExtVzr, str::kFilterVzr, -1, path)) return;
    CZR2FmVoiceList list;
    list.RemoveAll();
    if (!list.ReadFile(path)) {
        // The chosen file is named, with why it did not read.
        const FileMessage failure = VoiceFileFailureMessage(path);
        AppMessageBox(failure.id, failure.args);
        return;
    }
    CVoiceSet set;
    ConvertZr2VoiceList(list, set);
    if (!AskFileName(true, str::kExtVz3, str::kFilterVz3, -1, path)) return;
    CByteStream image;
    set.WriteVz3(image, 0, nullptr);
    WriteWholeFileOrSay(*this, msg::kSaveVoiceFileFailed, path, image.GetData(), std::size_t(image.GetSize()));
}

// ---------------------------------------------------------------------------
// Update handlers

void CKwtApp::OnUpdateFileExportZr1(CCmdUI& ui)
{
    ui.Enable(m_zrMode == chip::kZr1);
}

void CKwtApp::OnUpdateFileImportZr1(CCmdUI& ui)
{
    ui.Enable(m_zrMode == chip::kZr1);
}

void CKwtApp::OnUpdateFileExportSmf(CCmdUI& ui)
{
    ui.Enable(m_pDocument && m_pDocument->IsLoadedFromSmf());
}

void CKwtApp::OnUpdateFileExportZr3Hardware(CCmdUI& ui)
{
    ui.Enable(m_zrMode == chip::kZr3 && m_pDocument && contents::IsClass1To8(m_contentsClass) &&
              DocumentOps().IsConverterAvailable(cnvtype::kZr3Hardware, 1));
}
