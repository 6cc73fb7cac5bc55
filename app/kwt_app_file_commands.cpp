// The File menu's document commands: New, Open, Import from SMF, Save,
// Save As, Close and Reload from SMF, the saves of each chip mode, and the
// busy dialog around long work.
#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/document_file_ops.h"
#include "app/file_command_paths.h"
#include "app/message_format.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "platform/file_path.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace settings;

namespace {

constexpr int kDefaultDirInput = 0;
constexpr int kDefaultDirOutput = 1;

// The longest name with its separator a plain Save takes.
constexpr std::size_t kMaxSaveTail = 64;
// The ZR-1 image: header bytes, and the steps the FMM mode can hold.
constexpr int kZr1Header = 84;
constexpr int kFmmMaxSteps = 991;

using contents::IsMelodyClass;

// The output kind of a contents class: extension and filter string ids.
struct OutputIds {
    int ext;
    int filter;
};

OutputIds OutputIdsOf(int cc)
{
    switch (contents::ClassProfileOf(cc).output) {
    case contents::OutputKind::kMelody: return {str::kExtMld, str::kFilterMld};
    case contents::OutputKind::kTunlet: return {str::kExtTnf, str::kFilterTnf};
    case contents::OutputKind::kOrva: break;
    }
    return {str::kExtMmf, str::kFilterMmf};
}

int OutputExtId(int cc) { return OutputIdsOf(cc).ext; }
int OutputFilterId(int cc) { return OutputIdsOf(cc).filter; }

// A Save As name with the extension of another kind of file is refused with
// the extension the save writes; the caller asks for a name again.
bool RefusedAsOtherKind(CKwtApp& app, const std::string& path)
{
    const std::string written = app.GetOutputExtension();
    const std::string other = OtherKindExtension(path, written);
    if (other.empty()) return false;
    app.AppMessageBox(msg::kSaveOtherKindExtension, {other, written});
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void CKwtApp::BuildFileCommands()
{
    m_commands.On(cmd::kFileNew, [this] { OnFileNew(); });
    m_commands.On(cmd::kFileOpen, [this] { OnFileOpen(); });
    m_commands.OnUpdate(cmd::kFileOpen, [this](CCmdUI& ui) { OnUpdateFileOpen(ui); });
    m_commands.On(cmd::kFileImportSmf, [this] { OnFileImportSmf(); });
    m_commands.OnUpdate(cmd::kFileImportSmf, [this](CCmdUI& ui) { OnUpdateFileImportSmf(ui); });
    m_commands.On(cmd::kFileSave, [this] { OnFileSave(); });
    m_commands.OnUpdate(cmd::kFileSave, [this](CCmdUI& ui) { OnUpdateFileSave(ui); });
    m_commands.On(cmd::kFileSaveAs, [this] { OnFileSaveAs(); });
    m_commands.OnUpdate(cmd::kFileSaveAs, [this](CCmdUI& ui) { OnUpdateFileSaveAs(ui); });
    m_commands.On(cmd::kFileClose, [this] { OnFileClose(); });
    m_commands.On(cmd::kFileReloadSmf, [this] { OnFileReloadSmf(); });
    m_commands.OnUpdate(cmd::kFileReloadSmf, [this](CCmdUI& ui) { OnUpdateFileReloadSmf(ui); });

    m_commands.On(cmd::kFileExportZr1, [this] { OnFileExportZr1(); });
    m_commands.OnUpdate(cmd::kFileExportZr1, [this](CCmdUI& ui) { OnUpdateFileExportZr1(ui); });
    m_commands.On(cmd::kFileExportZr3Hardware, [this] { OnFileExportZr3Hardware(); });
    m_commands.OnUpdate(cmd::kFileExportZr3Hardware, [this](CCmdUI& ui) { OnUpdateFileExportZr3Hardware(ui); });
    m_commands.On(cmd::kFileExportSmf, [this] { OnFileExportSmf(); });
    m_commands.OnUpdate(cmd::kFileExportSmf, [this](CCmdUI& ui) { OnUpdateFileExportSmf(ui); });
    m_commands.On(cmd::kFileImportZr1, [this] { OnFileImportZr1(); });
    m_commands.OnUpdate(cmd::kFileImportZr1, [this](CCmdUI& ui) { OnUpdateFileImportZr1(ui); });
    // The native-format items stay disabled: nothing runs behind them.
    m_commands.On(cmd::kFileImportZr3Native, [] {});
    m_commands.OnUpdate(cmd::kFileImportZr3Native, [](CCmdUI& ui) { ui.Enable(false); });
    m_commands.On(cmd::kFileExportZr3Native, [] {});
    m_commands.OnUpdate(cmd::kFileExportZr3Native, [](CCmdUI& ui) { ui.Enable(false); });
    m_commands.On(cmd::kFileConvertVoiceList, [this] { OnFileConvertVoiceList(); });
}

IDocumentFileOps& CKwtApp::DocumentOps()
{
    if (!m_docOps) m_docOps = std::make_unique<CDocumentFileOps>();
    return *m_docOps;
}

void CKwtApp::SetDocumentFileOps(std::unique_ptr<IDocumentFileOps> ops)
{
    m_docOps = std::move(ops);
}

// ---------------------------------------------------------------------------
// Helpers

std::string CKwtApp::GetOutputExtension() const
{
    return LoadString(OutputExtId(m_contentsClass));
}

int CKwtApp::GetOutputFilterId() const
{
    return OutputFilterId(m_contentsClass);
}

bool CKwtApp::AskFileName(bool save, int extId, int filterId, int dirKind, std::string& path, const std::string& comment,
                          CFileDialogPanel* panel)
{
    FileDialogSpec dialog;
    dialog.save = save;
    dialog.defaultExt = LoadString(extId);
    dialog.filter = LoadString(filterId);
    if (dirKind >= 0) dialog.initialDir = GetDefaultDir(dirKind);
    // A song's save dialog without an output folder set starts beside the
    // song, with its name and the output's extension (as the working folder
    // with an empty name helped nobody).
    if (save && dirKind == kDefaultDirOutput && m_pDocument && !m_pDocument->GetPathName().empty()) {
        const std::string& song = m_pDocument->GetPathName();
        if (dialog.initialDir.empty()) dialog.initialDir = platform::FolderOf(song);
        const std::string title = FileTitleOf(song);
        if (!title.empty()) dialog.initialName = dialog.defaultExt.empty() ? title : title + "." + dialog.defaultExt;
    }
    dialog.comment = comment;
    dialog.panel = panel;
    // A batch run asks nobody.
    if (IsBatchMode()) return false;
    return Ui().GetFileName(dialog, path);
}

void CKwtApp::BatchError(const std::string& reason) const
{
    std::fprintf(stderr, "sonquill: %s\n", reason.c_str());
    std::fflush(stderr);
}

void CKwtApp::BatchWrote(const std::string& path)
{
    m_batchWritten.push_back(path);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
}

bool CKwtApp::WriteExportFile(const std::string& path, const void* data, std::size_t size)
{
    if (!WriteWholeFile(path, data, size)) {
        const int error = errno;
        AppMessageBox(msg::kSaveIllegalStream);
        if (IsBatchMode()) BatchError("could not write " + path + ": " + (error ? std::strerror(error) : "not written"));
        return false;
    }
    if (IsBatchMode()) BatchWrote(path);
    return true;
}

// A save that failed to write runs Save As; a batch run has nobody to ask
// and fails instead.
bool CKwtApp::SaveAsOrFail(const std::string& path)
{
    if (IsBatchMode()) {
        BatchError("could not write " + path);
        return false;
    }
    return SaveDocumentAsDialog();
}

void CKwtApp::RefreshAfterLoad()
{
    if (!m_pMainFrame) return;
    m_pMainFrame->UpdateMenuBar();
    m_pMainFrame->UpdateControlBar();
    m_pMainFrame->UpdateReportBar();
    m_pMainFrame->UpdateEventViews();
    m_pMainFrame->UpdateVoiceViews();
    m_pMainFrame->UpdateFrameTitle();
}

// Loads a new document: how 0 through OnOpenDocument, 1 as a Standard
// MIDI File (a channel mask, b timebase option), 2 as an ORVA file (a tempo,
// b compress). The new document replaces none when the load fails.
bool CKwtApp::CreateDocumentFrom(const std::string& path, int how, int a, int b)
{
    std::unique_ptr<CZR1Doc> doc = DocumentOps().NewDocument();
    int ok = 0;
    switch (how) {
    case 1: ok = doc->OpenWithOptions(path, a, b); break;
    case 2: ok = doc->OpenOrvaWithOptions(path, a, b); break;
    default: ok = doc->OnOpenDocument(path); break;
    }
    if (!ok) return false;
    SetDocument(std::move(doc));
    if (m_pMainFrame) m_pMainFrame->OpenWindow(WindowKind::kScore);
    return true;
}

// ---------------------------------------------------------------------------
// New, Open, Import from SMF, Close, Reload

void CKwtApp::OnFileNew()
{
    if (!chip::IsZr12(m_zrMode)) return;
    if (!CloseDocument(true)) return;
    std::unique_ptr<CZR1Doc> doc = DocumentOps().NewDocument();
    doc->SetPathName("untitled");
    doc->SetTimebaseMs(4000);
    doc->SetLoading(0);
    doc->SetupChannelVoices();
    doc->ClearModified();
    SetDocument(std::move(doc));
    if (m_pMainFrame) {
        m_pMainFrame->OpenWindow(WindowKind::kScore);
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateFrameTitle();
    }
}

void CKwtApp::OnFileOpen()
{
    switch (GetChipProfile().songs) {
    case chip::SongPath::kZr1:
    case chip::SongPath::kZr2: {
        if (!CloseDocument(true)) break;
        std::string path;
        // Chip mode 2 reads ORVA files with the load panel's tempo and
        // compression.
        const FilePanel panel = m_zrMode == chip::kZr2 ? FilePanel::kOrvaLoad : FilePanel::kNone;
        FilePanelValues values;
        values.chipMode = m_zrMode;
        if (!AskFileNameWithPanel(panel, values, false, OutputExtId(m_contentsClass), GetOutputFilterId(), kDefaultDirInput, path))
            break;
        if (path.size() < 4 || path[path.size() - 4] != '.' ||
            !IsExtension(path.substr(path.size() - 3), GetOutputExtension())) {
            AppMessageBox(msg::kOpenFileIllegalFormat);
            break;
        }
        const bool opened = panel == FilePanel::kOrvaLoad ? CreateDocumentFrom(path, 2, values.tempo, values.compress)
                                                          : CreateDocumentFrom(path, 0, 0, 0);
        if (opened) AppLogMessage(msg::kLogOpenFile, path);
        break;
    }
    case chip::SongPath::kConverter: {
        // ORVA files go to the File List.
        if (!m_pMainFrame) break;
        m_pMainFrame->OpenWindow(WindowKind::kFileList);
        std::string path;
        if (AskFileName(false, OutputExtId(m_contentsClass), GetOutputFilterId(), kDefaultDirInput, path) &&
            m_seams.addToFileList)
            m_seams.addToFileList(path);
        break;
    }
    case chip::SongPath::kNone: return;
    }
    RefreshAfterLoad();
}

void CKwtApp::OnFileImportSmf()
{
    if (!CloseDocument(true)) return;
    std::string path;
    // Chip modes 1 and 2 choose the channels on the SMF load panel; the
    // converter modes read all sixteen at timebase 24.
    const FilePanel panel = chip::IsZr12(m_zrMode) ? FilePanel::kSmfLoad : FilePanel::kNone;
    FilePanelValues values;
    values.chipMode = m_zrMode;
    if (AskFileNameWithPanel(panel, values, false, str::kExtMid, str::kFilterMid, kDefaultDirInput, path)) {
        if (!EndsWithNoCase(path, ".mid")) {
            AppMessageBox(msg::kOpenFileIllegalFormat);
        } else {
            const int mask = panel == FilePanel::kSmfLoad ? values.channelMask : 0xFFFF;
            const int timebase = panel == FilePanel::kSmfLoad ? values.timebase : 24;
            if (CreateDocumentFrom(path, 1, mask, timebase)) AppLogMessage(msg::kLogImportSmf, path);
            else AppMessageBox(chip::IsZr12(m_zrMode) ? msg::kOpenOrvaSmfIllegalFormat : msg::kOpenFileIllegalFormat);
        }
    }
    RefreshAfterLoad();
}

void CKwtApp::OnFileClose()
{
    if (!CloseDocument(true)) return;
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
        m_pMainFrame->UpdateFrameTitle();
    }
}

void CKwtApp::OnFileReloadSmf()
{
    if (!m_pDocument) return;
    if (m_pMainFrame) m_pMainFrame->StopPlayback();
    const bool partsShareSmf = chip::IsZr35(m_zrMode) && m_contentsClass == contents::kClass4 && m_pDocument->IsEditLocked();
    const std::string path = ReloadSmfPath(m_pDocument->GetPathName(), partsShareSmf);
    if (DocumentOps().ReloadFromSmf(*m_pDocument, path)) {
        RefreshAfterLoad();
        if (m_pMainFrame) m_pMainFrame->RenewChannelTabs();
        AppLogMessage(msg::kLogReloadSmf, path);
        return;
    }
    if (chip::IsZr35(m_zrMode)) AppMessageBox(IsMelodyClass(m_contentsClass) ? msg::kOpenIllegalFormat : msg::kOpenOrvaSmfIllegalFormat);
    m_pDocument->ClearModified();
    CloseDocument(true);
    RefreshAfterLoad();
}

// ---------------------------------------------------------------------------
// Update handlers

int CKwtApp::GetFileProbeType(bool open) const
{
    const int m = m_makerId;
    const chip::Profile& chip = GetChipProfile();
    const bool zr5 = chip.mode == chip::kZr5;
    if (!chip.UsesConverters()) return -1;
    switch (m_contentsClass) {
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
        if (!open && (!m_pDocument || m_pDocument->GetPartVoicesFlag() != 1)) return -1;
        return chip.tunletConverter;
    case contents::kClass5: return chip.class5Converter;
    case contents::kClass6:
        if (!zr5) return m == 1 ? 17 : m == 2 ? 18 : m == 4 ? 19 : 10;
        return m == 1 ? 30 : m == 2 || m == 5 ? 31 : m == 4 ? 32 : 26;
    default: return -1;
    }
}

void CKwtApp::OnUpdateFileOpen(CCmdUI& ui)
{
    if (m_pMainFrame && !m_pMainFrame->IsStopped()) return ui.Enable(false);
    if (chip::IsZr12(m_zrMode)) return ui.Enable(true);
    const int type = GetFileProbeType(true);
    ui.Enable(type >= 0 && DocumentOps().IsConverterAvailable(type, 0));
}

void CKwtApp::OnUpdateFileSave(CCmdUI& ui)
{
    if (!m_pDocument || (m_pMainFrame && !m_pMainFrame->IsStopped())) return ui.Enable(false);
    if (chip::IsZr12(m_zrMode)) return ui.Enable(true);
    const int type = GetFileProbeType(false);
    ui.Enable(type >= 0 && DocumentOps().IsConverterAvailable(type, 1));
}

void CKwtApp::OnUpdateFileSaveAs(CCmdUI& ui)
{
    OnUpdateFileSave(ui);
}

void CKwtApp::OnUpdateFileImportSmf(CCmdUI& ui)
{
    const chip::Profile& chip = GetChipProfile();
    if (chip.WritesInProcess()) return ui.Enable(true);
    ui.Enable(chip.UsesConverters() && DocumentOps().IsConverterAvailable(chip.smfConverter, 0));
}

void CKwtApp::OnUpdateFileReloadSmf(CCmdUI& ui)
{
    if (!m_pDocument) return ui.Enable(false);
    const bool partsShareSmf = chip::IsZr35(m_zrMode) && m_contentsClass == contents::kClass4 && m_pDocument->IsEditLocked();
    std::string path = ReloadSmfPath(m_pDocument->GetPathName(), partsShareSmf);
    const std::string inputDir = GetDefaultDir(kDefaultDirInput);
    if (!inputDir.empty()) {
        const std::string dir = inputDir.back() == '/' ? inputDir : inputDir + "/";
        path = dir + platform::FileNameOf(path);
    }
    if (!m_reloadSource.Exists(path)) return ui.Enable(false);
    const chip::Profile& chip = GetChipProfile();
    if (chip.WritesInProcess()) return ui.Enable(true);
    ui.Enable(chip.UsesConverters() && m_pDocument->GetGvChannel() == -1 &&
              DocumentOps().IsConverterAvailable(chip.smfConverter, 0));
}

// ---------------------------------------------------------------------------
// Save

void CKwtApp::OnFileSave()
{
    SaveDocument();
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
    }
}

bool CKwtApp::SaveDocument()
{
    if (!m_pDocument) return false;
    // An unnamed song, or one whose name is not of the output kind, is
    // saved under a new name.
    const std::string path = m_pDocument->GetPathName();
    const chip::Profile& chip = GetChipProfile();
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

int CKwtApp::BuildDocumentZr1Image(std::string& reason)
{
    if (!m_pDocument) return 0;
    std::uint8_t block[CSetupData::kChannelBlockSize];
    m_pDocument->GetSetupBlock(block, 1);
    CByteStream image;
    if (!BuildZr1Image(image, block, reason)) return 0;
    return image.GetSize();
}

bool CKwtApp::SaveZr1Song()
{
    std::string reason;
    const int size = BuildDocumentZr1Image(reason);
    if (size == 0) {
        // A song the ZR-1 cannot play is no ZR-1 file either; the build has
        // said why, or the reason follows.
        if (!reason.empty()) AppMessageBox(msg::kFileFormatError);
        return false;
    }
    if (m_pDocument->GetFMMMode() && (size - kZr1Header) / 2 > kFmmMaxSteps) {
        AppMessageBox(msg::kFmmStepOver);
        return false;
    }
    if (DocumentOps().MakeSaveImageZR12(*m_pDocument) == 0) {
        Ui().Beep();
        return false;
    }
    const std::string path = m_pDocument->GetPathName();
    return SaveDocumentAs(path) || SaveAsOrFail(path);
}

bool CKwtApp::SaveZr2Song()
{
    if (DocumentOps().MakeSaveImageZR12(*m_pDocument) == 0) {
        Ui().Beep();
        return false;
    }
    const std::string path = m_pDocument->GetPathName();
    return SaveDocumentAs(path) || SaveAsOrFail(path);
}

bool CKwtApp::SaveOrvaSong()
{
    CZR1Doc& doc = *m_pDocument;
    if (!DocumentOps().CheckBeforeExport(doc)) return false;
    COrvaBuildOptions options;
    options.timebase = doc.GetTimebaseMs();
    options.compress = doc.GetCompress();
    options.dvxOption = doc.GetOptionWord();
    const int cc = m_contentsClass;
    const contents::ClassProfile& cls = GetClassProfile();
    const bool melody = cls.output == contents::OutputKind::kMelody;
    const unsigned said = m_messagesShown;
    if (!DocumentOps().MakeOrvaImages(doc, options)) {
        // The user's own Cancel at a conversion warning stops silently, and
        // a conversion that refused the song has said why: one message.
        if (doc.GetReportFlag() || m_messagesShown != said) return false;
        if (melody) AppMessageBox(msg::kSaveFileIllegalStream);
        else if (contents::IsClass1To8(cc)) AppMessageBox(msg::kSaveOrvaIllegalStream);
        if (IsBatchMode()) BatchError("the song could not be converted");
        return false;
    }
    if (doc.GetReportFlag()) return false;
    doc.SetCompress(options.compress);
    doc.SetTimebaseMs(options.timebase);
    const std::string path = doc.GetPathName();
    if (TailFromLastSeparator(path).size() > kMaxSaveTail) {
        AppMessageBox(msg::kFileNameTooLong);
        if (IsBatchMode()) BatchError("the file name is longer than 63 characters: " + path);
        return false;
    }
    if (!SaveDocumentAs(path)) return SaveAsOrFail(path);
    if (melody) AppLogMessage(msg::kLogSaveFile, path);
    else if (cls.orvaSave) AppLogMessage(msg::kLogSaveOrva, path);
    return true;
}

// ---------------------------------------------------------------------------
// Save As

void CKwtApp::OnFileSaveAs()
{
    SaveDocumentAsDialog();
    if (m_pMainFrame) {
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
    }
}

bool CKwtApp::SaveDocumentAsDialog()
{
    if (!m_pDocument) return false;
    switch (GetChipProfile().songs) {
    case chip::SongPath::kZr1: return SaveAsZr1Song();
    case chip::SongPath::kZr2: return SaveAsZr2Song();
    case chip::SongPath::kConverter: return SaveAsOutputFile();
    case chip::SongPath::kNone: break;
    }
    return false;
}

bool CKwtApp::SaveAsZr1Song()
{
    CZR1Doc& doc = *m_pDocument;
    const int saveSize = DocumentOps().MakeSaveImageZR12(doc);
    if (saveSize == 0) {
        Ui().Beep();
        return false;
    }
    std::string reason;
    const int imageSize = BuildDocumentZr1Image(reason);
    if (imageSize == 0 && !reason.empty()) {
        AppMessageBox(msg::kFileFormatError);
        return false;
    }
    std::string comment;
    if (doc.GetFMMMode()) {
        const int steps = (imageSize - kZr1Header) / 2;
        if (steps > kFmmMaxSteps) {
            AppMessageBox(msg::kFmmStepOver);
            return false;
        }
        comment = FormatMessageText(LoadString(str::kOrvaFileSizeFmmSteps), {saveSize, steps});
    } else {
        comment = FormatMessageText(LoadString(str::kOrvaFileSize), {saveSize});
    }
    return AskNameAndSaveZr12(comment);
}

bool CKwtApp::SaveAsZr2Song()
{
    if (DocumentOps().MakeSaveImageZR12(*m_pDocument) == 0) {
        Ui().Beep();
        return false;
    }
    return AskNameAndSaveZr12(std::string());
}

bool CKwtApp::AskNameAndSaveZr12(const std::string& comment)
{
    for (;;) {
        std::string path;
        FilePanelValues values;
        values.comment = comment;
        if (!AskFileNameWithPanel(FilePanel::kComment, values, true, OutputExtId(m_contentsClass), GetOutputFilterId(),
                                  kDefaultDirOutput, path)) {
            m_bSaveCancelled = true;
            return false;
        }
        if (RefusedAsOtherKind(*this, path)) continue;
        if (SaveDocumentAs(path)) return true;
    }
}

bool CKwtApp::SaveAsOutputFile()
{
    CZR1Doc& doc = *m_pDocument;
    // The contents class's row gives the image options, whether the ORVA
    // save panel gives them, the failure message and the log entry; a class
    // without a row saves as the Tunlet and generic classes do.
    const contents::ClassProfile& cls = GetClassProfile();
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
        values.showCompress = panelOptions && m_zrMode == chip::kZr3;
        if (!AskFileNameWithPanel(orvaPanel ? FilePanel::kOrvaSave : FilePanel::kNone, values, true,
                                  OutputExtId(m_contentsClass), GetOutputFilterId(), kDefaultDirOutput, path)) {
            m_bSaveCancelled = true;
            return false;
        }
        if (orvaPanel) {
            options.timebase = values.timebaseMs;
            options.compress = panelOptions ? values.compress : 0;
            options.dvxOption = panelOptions ? values.dvx : 0;
        }
        if (RefusedAsOtherKind(*this, path)) continue;
        if (!DocumentOps().CheckBeforeExport(doc)) return false;
        const unsigned said = m_messagesShown;
        if (!DocumentOps().MakeOrvaImages(doc, options)) {
            if (!doc.GetReportFlag() && m_messagesShown == said) AppMessageBox(failure);
            return false;
        }
        // The user cancelled at a conversion warning: nothing is written.
        if (doc.GetReportFlag()) return false;
        doc.SetCompress(options.compress);
        doc.SetTimebaseMs(options.timebase);
        if (orvaPanel) doc.SetOptionWord(options.dvxOption);
        if (const int fault = SaveNameFault(path)) {
            AppMessageBox(fault);
            return false;
        }
        if (SaveDocumentAs(path)) {
            if (logId) AppLogMessage(logId, path);
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing the document

bool CKwtApp::CheckBoardLink()
{
    return !GetBoardLink() || IsBoardAlive();
}

bool CKwtApp::SaveDocumentAs(const std::string& path, bool checkBoard)
{
    if (!m_pDocument) return false;
    if (!m_pDocument->OnSaveDocument(path)) return false;
    m_pDocument->SetPathName(path);
    m_pDocument->SetModified(3);
    m_pDocument->SetGVMapState(0, 0);
    if (m_pMainFrame) m_pMainFrame->UpdateFrameTitle();
    // The board is asked only now, so its silence cannot cost the file.
    if (checkBoard && !m_bSkipBoardCheck && !CheckBoardLink()) EndAfterDeviceFailure(msg::kExitUnexpected);
    return true;
}
