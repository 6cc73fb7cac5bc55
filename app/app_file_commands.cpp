// The File menu's song commands: New, Open, Import from SMF, Save, Save As,
// Close and Reload from SMF, and the saves of each chip mode.
#include "app/app_file_commands.h"

#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/document_file_ops.h"
#include "app/file_command_paths.h"
#include "app/message_format.h"
#include "app/no_note_refusal.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/document/song_file_limit.h"
#include "core/document/zr1_doc.h"
#include "formats/output_image_builders.h"
#include "platform/file_path.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <cstdint>

namespace {

// The default folder kinds of the file dialogs.
constexpr int kSongDirInput = 0;
constexpr int kSongDirOutput = 1;

// The longest name with its separator a plain Save takes.
constexpr std::size_t kSongSaveTailMax = 64;
// The ZR-1 image: header bytes, and the steps the FMM mode can hold.
constexpr int kSongZr1Header = 84;
constexpr int kSongFmmMaxSteps = 991;

// The output kind of a contents class: extension and filter string ids.
struct SongOutputIds {
    int ext;
    int filter;
};

SongOutputIds SongOutputIdsOf(ContentsClass cc)
{
    switch (contents::ClassProfileOf(cc).output) {
    case contents::OutputKind::kMelody: return {str::kExtMld, str::kFilterMld};
    case contents::OutputKind::kTunlet: return {str::kExtTnf, str::kFilterTnf};
    case contents::OutputKind::kOrva: break;
    }
    return {str::kExtMmf, str::kFilterMmf};
}

int SongOutputExtId(ContentsClass cc) { return SongOutputIdsOf(cc).ext; }
int SongOutputFilterId(ContentsClass cc) { return SongOutputIdsOf(cc).filter; }

// A Save As name with the extension of another kind of file is refused with
// the extension the save writes; the caller asks for a name again.
bool SongRefusedAsOtherKind(CKwtApp& app, const std::string& path)
{
    const std::string written = app.GetOutputExtension();
    const std::string other = OtherKindExtension(path, written);
    if (other.empty()) return false;
    app.AppMessageBox(msg::kSaveOtherKindExtension, {other, written});
    return true;
}

} // namespace

CAppFileCommands::CAppFileCommands(CKwtApp& app) : m_app(app) {}

// ---------------------------------------------------------------------------
// Set-up

void CAppFileCommands::Register(CCommandMap& commands)
{
    commands.On(cmd::kFileNew, [this] { OnFileNew(); });
    commands.On(cmd::kFileOpen, [this] { OnFileOpen(); });
    commands.OnUpdate(cmd::kFileOpen, [this](CCmdUI& ui) { OnUpdateFileOpen(ui); });
    commands.On(cmd::kFileImportSmf, [this] { OnFileImportSmf(); });
    commands.OnUpdate(cmd::kFileImportSmf, [this](CCmdUI& ui) { OnUpdateFileImportSmf(ui); });
    commands.On(cmd::kFileSave, [this] { OnFileSave(); });
    commands.OnUpdate(cmd::kFileSave, [this](CCmdUI& ui) { OnUpdateFileSave(ui); });
    commands.On(cmd::kFileSaveAs, [this] { OnFileSaveAs(); });
    commands.OnUpdate(cmd::kFileSaveAs, [this](CCmdUI& ui) { OnUpdateFileSaveAs(ui); });
    commands.On(cmd::kFileClose, [this] { OnFileClose(); });
    commands.On(cmd::kFileReloadSmf, [this] { OnFileReloadSmf(); });
    commands.OnUpdate(cmd::kFileReloadSmf, [this](CCmdUI& ui) { OnUpdateFileReloadSmf(ui); });

    CKwtApp& app = m_app;
    commands.On(cmd::kFileExportZr1, [&app] { app.OnFileExportZr1(); });
    commands.OnUpdate(cmd::kFileExportZr1, [&app](CCmdUI& ui) { app.OnUpdateFileExportZr1(ui); });
    commands.On(cmd::kFileExportZr3Hardware, [&app] { app.OnFileExportZr3Hardware(); });
    commands.OnUpdate(cmd::kFileExportZr3Hardware, [&app](CCmdUI& ui) { app.OnUpdateFileExportZr3Hardware(ui); });
    commands.On(cmd::kFileExportSmf, [&app] { app.OnFileExportSmf(); });
    commands.OnUpdate(cmd::kFileExportSmf, [&app](CCmdUI& ui) { app.OnUpdateFileExportSmf(ui); });
    commands.On(cmd::kFileImportZr1, [&app] { app.OnFileImportZr1(); });
    commands.OnUpdate(cmd::kFileImportZr1, [&app](CCmdUI& ui) { app.OnUpdateFileImportZr1(ui); });
    // The native-format items stay disabled: nothing runs behind them.
    commands.On(cmd::kFileImportZr3Native, [] {});
    commands.OnUpdate(cmd::kFileImportZr3Native, [](CCmdUI& ui) { ui.Enable(false); });
    commands.On(cmd::kFileExportZr3Native, [] {});
    commands.OnUpdate(cmd::kFileExportZr3Native, [](CCmdUI& ui) { ui.Enable(false); });
    commands.On(cmd::kFileConvertVoiceList, [&app] { app.OnFileConvertVoiceList(); });
}

// ---------------------------------------------------------------------------
// Helpers

std::string CAppFileCommands::GetOutputExtension() const
{
    return m_app.GetMessageText(SongOutputExtId(m_app.GetContentsClass()));
}

int CAppFileCommands::GetOutputFilterId() const
{
    return SongOutputFilterId(m_app.GetContentsClass());
}

// A save that failed to write runs Save As; a batch run has nobody to ask
// and fails instead.
bool CAppFileCommands::SaveAsOrFail(const std::string& path)
{
    if (m_app.IsBatchMode()) {
        m_app.BatchError(str::kBatchCouldNotWrite, {path});
        return false;
    }
    return SaveDocumentAsDialog();
}

void CAppFileCommands::RefreshAfterLoad()
{
    IMainWindow* const frame = m_app.GetFrame();
    if (!frame) return;
    frame->UpdateMenuBar();
    frame->UpdateControlBar();
    frame->UpdateReportBar();
    frame->UpdateEventViews();
    frame->UpdateVoiceViews();
    frame->UpdateFrameTitle();
}

// Loads a new document: how 0 through OnOpenDocument, 1 as a Standard
// MIDI File (a channel mask, b timebase option). The new document replaces
// none when the load fails.
bool CAppFileCommands::CreateDocumentFrom(const std::string& path, int how, int a, int b)
{
    std::unique_ptr<CZR1Doc> doc = m_app.DocumentOps().NewDocument();
    int ok = 0;
    switch (how) {
    case 1: ok = doc->OpenWithOptions(path, a, b); break;
    default: ok = doc->OnOpenDocument(path); break;
    }
    if (!ok) return false;
    m_app.SetDocument(std::move(doc));
    if (IMainWindow* const frame = m_app.GetFrame()) frame->OpenWindow(WindowKind::kScore);
    StartAtSongStart();
    return true;
}

void CAppFileCommands::SayFileRefused(CKwtApp& app, const std::string& path)
{
    // Refused before it is read: no bound of a reader is its reason.
    const FileMessage failure = FileOpenFailureMessage(path, SIZE_MAX, msg::kOpenFileUnreadable, msg::kOpenFileIllegalFormatNamed);
    app.AppMessageBox(failure.id, failure.args);
}

void CAppFileCommands::SaySongLoadFailure(CKwtApp& app, const std::string& path, unsigned said, int malformed)
{
    if (app.GetMessagesShown() != said) return;
    const FileMessage failure = FileOpenFailureMessage(path, kMaxSongFileBytes, msg::kOpenFileUnreadable, malformed);
    app.AppMessageBox(failure.id, failure.args);
}

void CAppFileCommands::StartAtSongStart()
{
    CZR1Doc* const doc = m_app.GetDocument();
    IMainWindow* const frame = m_app.GetFrame();
    if (!doc || !frame) return;
    // The position of the song before (or one typed for it) is not this
    // song's: the position field starts at the selected section's start, as
    // Rewind leaves it, and shows it with the next refresh of the bar.
    IMainFrameServices& bar = MainFrame();
    const int section = bar.GetSelectedSection();
    bar.SetPositionEditRange(doc->GetMarkerTimeMs(section, 0), doc->GetSectionLengthMs(section, 0, 0));
    const int start = doc->GetMarkerTimeMs(section, 0) + doc->GetStartOffsetMs();
    frame->GetMidiOutCtrl().SetPosition(start);
    g_playPosition = start;
}

// ---------------------------------------------------------------------------
// New, Open, Import from SMF, Close, Reload

void CAppFileCommands::OnFileNew()
{
    if (!chip::IsZr12(m_app.GetZRMode())) return;
    if (!m_app.CloseDocument(true)) return;
    std::unique_ptr<CZR1Doc> doc = m_app.DocumentOps().NewDocument();
    doc->SetPathName("untitled");
    doc->SetTimebaseMs(4000);
    doc->SetLoading(0);
    doc->SetupChannelVoices();
    doc->ClearModified();
    m_app.SetDocument(std::move(doc));
    if (IMainWindow* const frame = m_app.GetFrame()) frame->OpenWindow(WindowKind::kScore);
    StartAtSongStart();
    if (IMainWindow* const frame = m_app.GetFrame()) {
        frame->UpdateControlBar();
        frame->UpdateFrameTitle();
    }
}

void CAppFileCommands::OnFileOpen()
{
    if (!m_app.GetChipProfile().IsKnown()) return;
    // ORVA files go to the File List in every chip mode, as those of the
    // command line do: the song document reads none of them (a ZR-1 or ZR-2
    // song comes from its Standard MIDI File or its ZR-1 file), so an Open
    // that loaded one as the song ended in nothing.
    IMainWindow* const frame = m_app.GetFrame();
    if (!frame) return;
    const ContentsClass cc = m_app.GetContentsClass();
    std::string path;
    const auto& addToFileList = m_app.GetSeams().addToFileList;
    auto askFile = [&] { return m_app.AskFileName(false, SongOutputExtId(cc), GetOutputFilterId(), kSongDirInput, path); };
    if (chip::IsZr35(m_app.GetZRMode())) {
        // The File List opens, then its file dialog.
        frame->OpenWindow(WindowKind::kFileList);
        if (askFile() && addToFileList) addToFileList(path);
    } else {
        // Chip modes 1 and 2 keep no File List of their own: it opens with
        // the file to show, not for a dialog that is cancelled nor for a
        // file it would refuse (its extension, as typed, is the contents
        // class's in lower case or in capitals).
        if (!askFile()) return;
        if (!HasExtensionInOneCase(path, "." + GetOutputExtension())) {
            SayFileRefused(m_app, path);
            return;
        }
        frame->OpenWindow(WindowKind::kFileList);
        if (addToFileList) addToFileList(path);
    }
    RefreshAfterLoad();
}

void CAppFileCommands::OnFileImportSmf()
{
    if (!m_app.CloseDocument(true)) return;
    const ChipMode zrMode = m_app.GetZRMode();
    std::string path;
    // Chip modes 1 and 2 choose the channels on the SMF load panel; the
    // converter modes read all sixteen at timebase 24.
    const FilePanel panel = chip::IsZr12(zrMode) ? FilePanel::kSmfLoad : FilePanel::kNone;
    FilePanelValues values;
    values.chipMode = zrMode;
    if (m_app.AskFileNameWithPanel(panel, values, false, str::kExtMid, str::kFilterMid, kSongDirInput, path)) {
        if (!EndsWithNoCase(path, ".mid")) {
            SayFileRefused(m_app, path);
        } else {
            const int mask = panel == FilePanel::kSmfLoad ? values.channelMask : 0xFFFF;
            const int timebase = panel == FilePanel::kSmfLoad ? values.timebase : 24;
            const unsigned said = m_app.GetMessagesShown();
            if (CreateDocumentFrom(path, 1, mask, timebase)) m_app.AppLogMessage(msg::kLogImportSmf, path);
            else
                SaySongLoadFailure(m_app, path, said,
                                   chip::IsZr12(zrMode) ? msg::kOpenOrvaSmfIllegalFormat : msg::kOpenFileIllegalFormatNamed);
        }
    }
    RefreshAfterLoad();
}

void CAppFileCommands::OnFileClose()
{
    if (!m_app.CloseDocument(true)) return;
    if (IMainWindow* const frame = m_app.GetFrame()) {
        frame->UpdateControlBar();
        frame->UpdateReportBar();
        frame->UpdateFrameTitle();
    }
}

void CAppFileCommands::OnFileReloadSmf()
{
    CZR1Doc* const doc = m_app.GetDocument();
    if (!doc) return;
    if (IMainWindow* const frame = m_app.GetFrame()) frame->StopPlayback();
    const ChipMode zrMode = m_app.GetZRMode();
    const ContentsClass cc = m_app.GetContentsClass();
    const bool partsShareSmf = chip::IsZr35(zrMode) && cc == contents::kClass4 && doc->IsEditLocked();
    const std::string path = ReloadSmfPath(doc->GetPathName(), partsShareSmf);
    if (m_app.DocumentOps().ReloadFromSmf(*doc, path)) {
        RefreshAfterLoad();
        if (IMainWindow* const frame = m_app.GetFrame()) frame->RenewChannelTabs();
        m_app.AppLogMessage(msg::kLogReloadSmf, path);
        return;
    }
    if (chip::IsZr35(zrMode)) m_app.AppMessageBox(contents::IsMelodyClass(cc) ? msg::kOpenIllegalFormat : msg::kOpenOrvaSmfIllegalFormat);
    doc->ClearModified();
    m_app.CloseDocument(true);
    RefreshAfterLoad();
}

// ---------------------------------------------------------------------------
// Update handlers

int CAppFileCommands::GetFileProbeType(bool open) const
{
    const int m = m_app.GetMakerID();
    const chip::Profile& chip = m_app.GetChipProfile();
    const bool zr5 = chip.mode == chip::kZr5;
    if (!chip.UsesConverters()) return -1;
    switch (m_app.GetContentsClass()) {
    case contents::kClass1:
        if (open && zr5) return m == 2 ? 27 : m == 5 ? 36 : -1;
        [[fallthrough]];
    case contents::kClass7:
        if (!zr5) return m == 2 || m == 5 ? 11 : m == 3 ? 12 : m == 4 ? 13 : 10;
        return m == 2 ? 27 : m == 4 ? 28 : m == 5 ? 36 : 26;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass8: return chip.orvaConverter;
    case contents::kClass4:
        if (!open && (!m_app.GetDocument() || m_app.GetDocument()->GetPartVoicesFlag() != 1)) return -1;
        return chip.tunletConverter;
    case contents::kClass5: return chip.class5Converter;
    case contents::kClass6:
        if (!zr5) return m == 1 ? 17 : m == 2 ? 18 : m == 4 ? 19 : 10;
        return m == 1 ? 30 : m == 2 || m == 5 ? 31 : m == 4 ? 32 : 26;
    default: return -1;
    }
}

void CAppFileCommands::OnUpdateFileOpen(CCmdUI& ui)
{
    const IMainWindow* const frame = m_app.GetFrame();
    if (frame && !frame->IsStopped()) return ui.Enable(false);
    if (chip::IsZr12(m_app.GetZRMode())) return ui.Enable(true);
    const int type = GetFileProbeType(true);
    ui.Enable(type >= 0 && m_app.DocumentOps().IsConverterAvailable(type, 0));
}

void CAppFileCommands::OnUpdateFileSave(CCmdUI& ui)
{
    const IMainWindow* const frame = m_app.GetFrame();
    if (!m_app.GetDocument() || (frame && !frame->IsStopped())) return ui.Enable(false);
    if (chip::IsZr12(m_app.GetZRMode())) return ui.Enable(true);
    const int type = GetFileProbeType(false);
    ui.Enable(type >= 0 && m_app.DocumentOps().IsConverterAvailable(type, 1));
}

void CAppFileCommands::OnUpdateFileSaveAs(CCmdUI& ui)
{
    OnUpdateFileSave(ui);
}

void CAppFileCommands::OnUpdateFileImportSmf(CCmdUI& ui)
{
    const chip::Profile& chip = m_app.GetChipProfile();
    if (chip.WritesInProcess()) return ui.Enable(true);
    ui.Enable(chip.UsesConverters() && m_app.DocumentOps().IsConverterAvailable(chip.smfConverter, 0));
}

void CAppFileCommands::OnUpdateFileReloadSmf(CCmdUI& ui)
{
    const CZR1Doc* const doc = m_app.GetDocument();
    if (!doc) return ui.Enable(false);
    const bool partsShareSmf = chip::IsZr35(m_app.GetZRMode()) && m_app.GetContentsClass() == contents::kClass4 && doc->IsEditLocked();
    std::string path = ReloadSmfPath(doc->GetPathName(), partsShareSmf);
    const std::string inputDir = m_app.GetDefaultDir(kSongDirInput);
    if (!inputDir.empty()) {
        const std::string dir = inputDir.back() == '/' ? inputDir : inputDir + "/";
        path = dir + platform::FileNameOf(path);
    }
    if (!m_app.GetReloadSourceCheck().Exists(path)) return ui.Enable(false);
    const chip::Profile& chip = m_app.GetChipProfile();
    if (chip.WritesInProcess()) return ui.Enable(true);
    ui.Enable(chip.UsesConverters() && doc->GetGvChannel() == -1 &&
              m_app.DocumentOps().IsConverterAvailable(chip.smfConverter, 0));
}

// ---------------------------------------------------------------------------
// Save

void CAppFileCommands::OnFileSave()
{
    SaveDocument();
    if (IMainWindow* const frame = m_app.GetFrame()) {
        frame->UpdateControlBar();
        frame->UpdateReportBar();
    }
}

bool CAppFileCommands::SaveDocument()
{
    const CZR1Doc* const doc = m_app.GetDocument();
    if (!doc) return false;
    // An unnamed song, or one whose name is not of the output kind, is
    // saved under a new name.
    const std::string path = doc->GetPathName();
    const chip::Profile& chip = m_app.GetChipProfile();
    if (chip.IsKnown()) {
        if (platform::FileNameOf(path) == "untitled" || path.size() < 3 ||
            !IsExtension(path.substr(path.size() - 3), GetOutputExtension()))
            return SaveAsOrFail(path);
    }
    switch (chip.songs) {
    case chip::SongPath::kZr1: return SaveZr1Song();
    case chip::SongPath::kZr2: return SaveZr2Song();
    case chip::SongPath::kConverter: return SaveOrvaSong();
    case chip::SongPath::kNone: break;
    }
    return false;
}

int CAppFileCommands::BuildDocumentZr1Image(std::string& reason)
{
    CZR1Doc* const doc = m_app.GetDocument();
    if (!doc) return 0;
    std::uint8_t block[CSetupData::kChannelBlockSize];
    doc->GetSetupBlock(block, 1);
    CByteStream image;
    if (!m_app.BuildZr1Image(image, block, reason)) return 0;
    return image.GetSize();
}

bool CAppFileCommands::SaveZr1Song()
{
    std::string reason;
    const int size = BuildDocumentZr1Image(reason);
    if (size == 0) {
        // A song the ZR-1 cannot play is no ZR-1 file either. The build has
        // said why, but for a song with no note to write, said here.
        SayWhySongHasNoNote(m_app);
        return false;
    }
    CZR1Doc& doc = *m_app.GetDocument();
    if (doc.GetFMMMode() && (size - kSongZr1Header) / 2 > kSongFmmMaxSteps) {
        m_app.AppMessageBox(msg::kFmmStepOver);
        return false;
    }
    if (m_app.DocumentOps().MakeSaveImageZR12(doc) == 0) {
        m_app.Beep();
        return false;
    }
    const std::string path = doc.GetPathName();
    return SaveDocumentAs(path) || SaveAsOrFail(path);
}

bool CAppFileCommands::SaveZr2Song()
{
    CZR1Doc& doc = *m_app.GetDocument();
    if (m_app.DocumentOps().MakeSaveImageZR12(doc) == 0) {
        m_app.Beep();
        SayWhySongHasNoNote(m_app);
        return false;
    }
    const std::string path = doc.GetPathName();
    return SaveDocumentAs(path) || SaveAsOrFail(path);
}

bool CAppFileCommands::SaveOrvaSong()
{
    CZR1Doc& doc = *m_app.GetDocument();
    if (!m_app.DocumentOps().CheckBeforeExport(doc)) return false;
    COrvaBuildOptions options;
    options.timebase = doc.GetTimebaseMs();
    options.compress = doc.GetCompress();
    options.dvxOption = doc.GetOptionWord();
    const ContentsClass cc = m_app.GetContentsClass();
    const contents::ClassProfile& cls = m_app.GetClassProfile();
    const bool melody = cls.output == contents::OutputKind::kMelody;
    const unsigned said = m_app.GetMessagesShown();
    if (!m_app.DocumentOps().MakeOrvaImages(doc, options)) {
        // The user's own Cancel at a conversion warning stops silently, and
        // a conversion that refused the song has said why: one message.
        if (doc.GetReportFlag() || m_app.GetMessagesShown() != said) return false;
        if (melody) m_app.AppMessageBox(msg::kSaveFileIllegalStream);
        else if (contents::IsClass1To8(cc)) m_app.AppMessageBox(msg::kSaveOrvaIllegalStream);
        // Beside the file's failure, its reason where it is a song with no
        // note to write.
        SayWhySongHasNoNote(m_app);
        if (m_app.IsBatchMode()) m_app.BatchError(str::kBatchSongNotConverted);
        return false;
    }
    if (doc.GetReportFlag()) return false;
    const std::string path = doc.GetPathName();
    if (const std::string tail = TailFromLastSeparator(path); tail.size() > kSongSaveTailMax) {
        // The limit counts bytes, the separator before the name among them:
        // the name itself holds 63 (a letter of another script takes two
        // or three).
        const std::size_t name = tail[0] == '/' ? tail.size() - 1 : tail.size();
        m_app.AppMessageBox(msg::kSaveNameTooLong, {static_cast<long long>(name), static_cast<long long>(kSongSaveTailMax - 1)});
        if (m_app.IsBatchMode())
            m_app.BatchError(str::kBatchNameTooLong, {static_cast<long long>(kSongSaveTailMax - 1), path});
        return false;
    }
    if (!SaveDocumentAs(path)) return SaveAsOrFail(path);
    KeepSaveOptions(options, false);
    if (melody) m_app.AppLogMessage(msg::kLogSaveFile, path);
    else if (cls.orvaSave) m_app.AppLogMessage(msg::kLogSaveOrva, path);
    return true;
}

// ---------------------------------------------------------------------------
// Save As

void CAppFileCommands::OnFileSaveAs()
{
    SaveDocumentAsDialog();
    if (IMainWindow* const frame = m_app.GetFrame()) {
        frame->UpdateControlBar();
        frame->UpdateReportBar();
    }
}

bool CAppFileCommands::SaveDocumentAsDialog()
{
    if (!m_app.GetDocument()) return false;
    switch (m_app.GetChipProfile().songs) {
    case chip::SongPath::kZr1: return SaveAsZr1Song();
    case chip::SongPath::kZr2: return SaveAsZr2Song();
    case chip::SongPath::kConverter: return SaveAsOutputFile();
    case chip::SongPath::kNone: break;
    }
    return false;
}

bool CAppFileCommands::SaveAsZr1Song()
{
    CZR1Doc& doc = *m_app.GetDocument();
    const int saveSize = m_app.DocumentOps().MakeSaveImageZR12(doc);
    if (saveSize == 0) {
        m_app.Beep();
        SayWhySongHasNoNote(m_app);
        return false;
    }
    std::string reason;
    const int imageSize = BuildDocumentZr1Image(reason);
    if (imageSize == 0 && !reason.empty()) return false;  // the build has said why
    std::string comment;
    if (doc.GetFMMMode()) {
        const int steps = (imageSize - kSongZr1Header) / 2;
        if (steps > kSongFmmMaxSteps) {
            m_app.AppMessageBox(msg::kFmmStepOver);
            return false;
        }
        comment = FormatMessageText(m_app.GetMessageText(str::kOrvaFileSizeFmmSteps), {saveSize, steps});
    } else {
        comment = FormatMessageText(m_app.GetMessageText(str::kOrvaFileSize), {saveSize});
    }
    return AskNameAndSaveZr12(comment);
}

bool CAppFileCommands::SaveAsZr2Song()
{
    if (m_app.DocumentOps().MakeSaveImageZR12(*m_app.GetDocument()) == 0) {
        m_app.Beep();
        SayWhySongHasNoNote(m_app);
        return false;
    }
    return AskNameAndSaveZr12(std::string());
}

bool CAppFileCommands::AskNameAndSaveZr12(const std::string& comment)
{
    for (;;) {
        std::string path;
        FilePanelValues values;
        values.comment = comment;
        if (!m_app.AskFileNameWithPanel(FilePanel::kComment, values, true, SongOutputExtId(m_app.GetContentsClass()),
                                        GetOutputFilterId(), kSongDirOutput, path)) {
            m_app.SetSaveCancelled(true);
            return false;
        }
        if (SongRefusedAsOtherKind(m_app, path)) continue;
        if (SaveDocumentAs(path)) return true;
    }
}

bool CAppFileCommands::SaveAsOutputFile()
{
    CZR1Doc& doc = *m_app.GetDocument();
    // The contents class's row gives the image options, whether the ORVA
    // save panel gives them, the failure message and the log entry; a class
    // without a row saves as the Tunlet and generic classes do.
    const contents::ClassProfile& cls = m_app.GetClassProfile();
    const bool melody = cls.output == contents::OutputKind::kMelody;
    COrvaBuildOptions options;
    options.timebase = cls.saveTimebaseMs;
    const bool orvaPanel = cls.orvaSave;
    const bool panelOptions = cls.orvaPanelOptions; // the panel's Compress and DVX count too
    const int failure = melody ? msg::kSaveFileIllegalStream : msg::kSaveOrvaIllegalStream;
    const int logId = melody ? msg::kLogSaveFile : cls.orvaSave ? msg::kLogSaveOrva : 0;
    for (;;) {
        std::string path;
        FilePanelValues values;
        values.showCompress = panelOptions && m_app.GetZRMode() == chip::kZr3;
        if (!m_app.AskFileNameWithPanel(orvaPanel ? FilePanel::kOrvaSave : FilePanel::kNone, values, true,
                                        SongOutputExtId(m_app.GetContentsClass()), GetOutputFilterId(), kSongDirOutput,
                                        path)) {
            m_app.SetSaveCancelled(true);
            return false;
        }
        if (orvaPanel) {
            options.timebase = values.timebaseMs;
            options.compress = panelOptions ? values.compress : 0;
            options.dvxOption = panelOptions ? values.dvx : 0;
        }
        if (SongRefusedAsOtherKind(m_app, path)) continue;
        if (!m_app.DocumentOps().CheckBeforeExport(doc)) return false;
        const unsigned said = m_app.GetMessagesShown();
        if (!m_app.DocumentOps().MakeOrvaImages(doc, options)) {
            if (!doc.GetReportFlag() && m_app.GetMessagesShown() == said) m_app.AppMessageBox(failure);
            return false;
        }
        // The user cancelled at a conversion warning: nothing is written.
        if (doc.GetReportFlag()) return false;
        if (const int fault = SaveNameFault(path)) {
            m_app.AppMessageBox(fault);
            return false;
        }
        if (SaveDocumentAs(path)) {
            KeepSaveOptions(options, orvaPanel);
            if (logId) m_app.AppLogMessage(logId, path);
            return true;
        }
    }
}

// The song keeps the options it was written with for its next save, once
// the file is written: storing them marks the song changed, so a save that
// failed would have left an unchanged song changed. The song stays saved.
void CAppFileCommands::KeepSaveOptions(const COrvaBuildOptions& options, bool optionWord)
{
    CZR1Doc& doc = *m_app.GetDocument();
    doc.SetCompress(options.compress);
    doc.SetTimebaseMs(options.timebase);
    if (optionWord) doc.SetOptionWord(options.dvxOption);
    doc.SetModified(3);
}

// ---------------------------------------------------------------------------
// Writing the document

bool CAppFileCommands::CheckBoardLink()
{
    return !m_app.GetBoardLink() || m_app.IsBoardAlive();
}

bool CAppFileCommands::SaveDocumentAs(const std::string& path, bool checkBoard)
{
    CZR1Doc* const doc = m_app.GetDocument();
    if (!doc) return false;
    if (!doc->OnSaveDocument(path)) return false;
    // A ZR-1 or ZR-2 file written: what it cannot hold besides its notes. It
    // holds the channels the chip mode plays, and no velocity.
    const chip::Profile& row = m_app.GetChipProfile();
    if (row.WritesInProcess()) {
        SayZr12FileLosses(*doc, row.usableChannels);
        SayZr12VelocitiesNotHeld(*doc, row.usableChannels);
    }
    doc->SetPathName(path);
    doc->SetModified(3);
    doc->SetGVMapState(0, 0);
    if (IMainWindow* const frame = m_app.GetFrame()) frame->UpdateFrameTitle();
    // The board is asked only now, so its silence cannot cost the file.
    if (checkBoard && !m_app.SkipsBoardCheck() && !CheckBoardLink()) m_app.EndAfterDeviceFailure(msg::kExitUnexpected);
    return true;
}
