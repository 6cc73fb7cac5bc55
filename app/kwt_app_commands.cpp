// The application's own commands (the last target of the command chain).
#include "app/kwt_app.h"

#include "app/about_dlg.h"
#include "app/command_ids.h"
#include "app/crestcheck_dlg.h"
#include "app/file_command_paths.h"
#include "app/main_frame.h"
#include "app/preference_dlg.h"
#include "app/string_table.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <cstring>

// Ties command ids to their handlers and, where a command can be unavailable, to an update handler
// that greys its menu item. BuildCommands fills m_commands, and the handlers below then open
// dialogs, web pages or the Direct Play window and refresh the main frame's bars. Availability is
// worked out from shared application state: the document, the contents class, the chip mode and
// whether the frame is stopped. Several handlers test their conditions again when run, so they
// don't depend on the greying alone.
void CKwtApp::BuildCommands()
{
    m_commands.On(cmd::kAppExit, [this] {
        if (CMainFrame* frame = GetMainFrame()) frame->close();
    });
    m_commands.On(cmd::kOptionReset, [this] { OnOptionReset(); });
    m_commands.On(cmd::kFirmwareUpload, [this] { OnFirmwareUpload(); });
    m_commands.On(cmd::kHelpManual, [this] { OnHelpManual(); });

    m_commands.On(cmd::kAppAbout, [this] { OnAppAbout(); });
    // The id is captured by value because the handlers run long after the loop variable is gone.
    // The update handler asks the same WebsiteUrl that OnHelpWebsite opens, so an item is enabled
    // exactly when there is an address for it.
    for (int id : {cmd::kHelpWebsiteJapanese, cmd::kHelpWebsiteGlobal, cmd::kHelpWebsiteKorean,
                   cmd::kHelpWebsiteChinese, cmd::kHelpGvWebsite})
        m_commands.On(id, [this, id] { OnHelpWebsite(id); }).OnUpdate(id, [this, id](CCmdUI& ui) {
            ui.Enable(!WebsiteUrl(id, m_contentsClass, m_makerId, m_orvaSite, m_gvSite).empty());
        });
    // Transpose edits the song's events, which a playing song refuses (the
    // dialog's OK would stay grey): greyed then, as Duplicate/Move and Erase.
    m_commands.On(cmd::kEditTranspose, [this] { OnEditTranspose(); })
        .OnUpdate(cmd::kEditTranspose, [this](CCmdUI& ui) { ui.Enable(CanEditSongEvents()); });
    m_commands.On(cmd::kOptionPreference, [this] { OnOptionPreference(); })
        .OnUpdate(cmd::kOptionPreference, [this](CCmdUI& ui) { OnUpdateOptionPreference(ui); });
    // The Crestcheck dialog is the application's own; a test may put a
    // stand-in in its place.
    m_seams.crestcheckDialog = [this] { RunCrestcheckDialog(); };
    m_commands.On(cmd::kOptionCrestcheck, [this] { OnOptionCrestcheck(); })
        .OnUpdate(cmd::kOptionCrestcheck, [this](CCmdUI& ui) { OnUpdateOptionCrestcheck(ui); });
    m_commands.On(cmd::kFileDirectPlay, [this] { OnFileDirectPlay(); })
        .OnUpdate(cmd::kFileDirectPlay, [this](CCmdUI& ui) { OnUpdateFileDirectPlay(ui); });
    BuildFileCommands();
    BuildVoiceCommands();
}

// ---------------------------------------------------------------------------
// Help

void CKwtApp::OnAppAbout()
{
    CAboutDlg dialog(*this);
    dialog.DoModal();
    if (m_pMainFrame) m_pMainFrame->UpdateControlBar();
}

// Works from its arguments alone, so greying and opening can't disagree for the same settings. An
// empty result means no page: either the site's base address is empty or the command is not a
// website command.
std::string CKwtApp::WebsiteUrl(int command, ContentsClass contentsClass, int makerId, const std::string& orva,
                                const std::string& gvSite)
{
    switch (command) {
    case cmd::kHelpWebsiteJapanese:
    case cmd::kHelpWebsiteGlobal:
    case cmd::kHelpWebsiteKorean:
    case cmd::kHelpWebsiteChinese:
        if (orva.empty()) return std::string();
        // For these two classes the page is chosen by maker, and only the Japanese command can
        // change the folder. With makerId 2, Japanese gives orva + "/jp/tools/nevar/index.html",
        // while Global, Korean and Chinese all give orva + "/tools/nevar/index.html".
        if (contentsClass == contents::kClass1 || contentsClass == contents::kClass7) {
            const char* page = makerId == 2 ? "tools/nevar/index.html"
                               : makerId == 5 ? "tools/sorin/index.html"
                                              : "what/other.html";
            // Maker 5 has no "/jp/" form here, so even the Japanese command gives orva +
            // "/tools/sorin/index.html".
            const bool japanese = command == cmd::kHelpWebsiteJapanese && makerId != 5;
            return orva + (japanese ? "/jp/" : "/") + page;
        }
        // The outer cases admit just four ids, so the default here is the global site.
        switch (command) {
        case cmd::kHelpWebsiteJapanese: return orva + "/jp/";
        case cmd::kHelpWebsiteKorean: return orva + "/kr/";
        case cmd::kHelpWebsiteChinese: return orva + "/cn/";
        default: return orva + "/";
        }
    case cmd::kHelpGvWebsite: {
        if (gvSite.empty()) return std::string();
        const bool ventra = contents::IsMelodyClass(contentsClass);
        return gvSite + (ventra ? "/jp/ventra/" : "/jp/");
    }
    default: return std::string();
    }
}

void CKwtApp::OnHelpWebsite(int command)
{
    // A page that does not open says nothing.
    const std::string url = WebsiteUrl(command, m_contentsClass, m_makerId, m_orvaSite, m_gvSite);
    if (!url.empty()) Ui().OpenUrl(url);
}

// ---------------------------------------------------------------------------
// Edit and Option

bool CKwtApp::CanEditSongEvents() const
{
    // Without a main frame the song counts as stopped, but a document is required in either case.
    return m_pDocument && (!m_pMainFrame || m_pMainFrame->IsStopped());
}

void CKwtApp::OnEditTranspose()
{
    if (CanEditSongEvents() && m_seams.transposeDialog) m_seams.transposeDialog();
}

void CKwtApp::OnOptionPreference()
{
    // Runs before the dialog opens, so it happens even if the user then cancels or the chip
    // profile has no preference dialog.
    SaveVoiceLibraryIfModified();

    switch (GetChipProfile().songs) {
    case chip::SongPath::kZr1:
    case chip::SongPath::kZr2: {
        CZR12PreferenceDlg dialog(*this, GetMainFrame());
        if (dialog.DoModal() == kIdOk && m_pMainFrame) m_pMainFrame->UpdateControlBar();
        break;
    }
    case chip::SongPath::kConverter: {
        // Both values live outside the try block so that they outlast the dialog. Starting from
        // kIdCancel means that an exception before DoModal returns skips the refresh of the bars
        // below.
        int result = kIdCancel;
        int failure = 0;
        try {
            CPreferenceDlg dialog(*this, GetMainFrame());
            result = dialog.DoModal();
            failure = dialog.GetFailure();
        } catch (...) {
            // Any exception from building or running the dialog becomes an exit code, so it ends
            // through the same path as a failure the dialog itself reports.
            failure = msg::kExitUnexpected;
        }
        // Ended here, once the dialog's own event loop has returned.
        if (failure != 0) EndAfterDeviceFailure(failure);
        if (result == kIdOk && m_pMainFrame) {
            // The control bar's refresh runs the report bar's too; the
            // preference and GV bars follow the new settings.
            m_pMainFrame->UpdateControlBar();
            m_pMainFrame->UpdateReportBar();
            m_pMainFrame->UpdatePreferenceBar();
            m_pMainFrame->UpdateGvBar();
        }
        break;
    }
    case chip::SongPath::kNone: break;
    }
}

// Unlike CanEditSongEvents, this asks for no document: preferences can be changed with none open.
void CKwtApp::OnUpdateOptionPreference(CCmdUI& ui) { ui.Enable(!m_pMainFrame || m_pMainFrame->IsStopped()); }

void CKwtApp::OnOptionCrestcheck()
{
    if (chip::IsZr35(m_zrMode) && m_contentsClass != contents::kClass4 && m_seams.crestcheckDialog)
        m_seams.crestcheckDialog();
}

void CKwtApp::RunCrestcheckDialog()
{
    CZR1Doc* doc = GetDocument();
    // The dialog takes the document by reference, so it can't be built without one.
    if (!doc) return;
    CCrestcheckDlg dlg(*this, *doc, GetMainFrame());
    dlg.DoModal();
}

void CKwtApp::OnUpdateOptionCrestcheck(CCmdUI& ui)
{
    // The checker library is looked for once per chip mode: the router asks
    // every few hundred milliseconds.
    if (m_checkerProbeMode != m_zrMode) {
        // The answer is kept for the last probed mode only. Going from one mode to another and
        // back probes again each time, while a library added during a mode goes unnoticed until
        // the mode changes.
        CCnvLibrary library;
        m_checkerAvailable = library.IsAvailable(22, CCnvLibrary::kTo);
        m_checkerProbeMode = m_zrMode;
    }
    ui.Enable(m_checkerAvailable);
}

void CKwtApp::BeginGvEditCall(void* context)
{
    // Clears the first four bytes, so a non-null context must point to at least that much writable
    // memory.
    if (context) std::memset(context, 0, 4);
}

void CKwtApp::EndGvEditCall(void* context) { (void)context; }

// ---------------------------------------------------------------------------
// Direct Play

namespace {

// The Direct Play dialog's filter: the files of the contents class's output
// kind.
int DirectPlayFilterId(ContentsClass contentsClass)
{
    switch (contents::ClassProfileOf(contentsClass).output) {
    case contents::OutputKind::kMelody: return str::kFilterDirectPlayMld;
    case contents::OutputKind::kTunlet: return str::kFilterDirectPlayTnf;
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumerators.
    case contents::OutputKind::kOrva: break;
    }
    return str::kFilterDirectPlayMmf;
}

} // namespace

void CKwtApp::OnFileDirectPlay()
{
    // The document is closed before a file is picked, and nothing here reopens it if the file
    // dialog is cancelled. A false result stops the command before anything else changes.
    if (!CloseDocument(true)) return;
    FileDialogSpec dialog;
    dialog.filter = LoadString(DirectPlayFilterId(m_contentsClass));
    dialog.initialDir = GetDefaultDir(0);
    std::string path;
    // Batch mode short-circuits the test, so no dialog appears and control goes straight to the
    // refresh below.
    if (!IsBatchMode() && Ui().GetFileName(dialog, path)) {
        // The song files that play directly: those that go to the File List.
        if (IsOrvaFileName(path)) {
            // Cleared before the window opens and the view is given its path.
            g_fileImageLoaded = 0;
            if (m_pMainFrame) {
                if (CEditorFrame* frame = m_pMainFrame->OpenWindow(WindowKind::kDirectPlay))
                    if (IEditorView* view = frame->EditorView()) view->SetFilePath(path);
            }
        } else {
            CAppFileCommands::SayFileRefused(*this, path);
        }
    }
    // Reached after a cancelled or refused file too, since the document was already closed and the
    // views must follow.
    IMainFrameServices& frame = MainFrame();
    frame.SetPositionEditRange(0, 2000000);
    frame.UpdateControlBar();
    frame.UpdateReportBar();
    frame.UpdateEventViews();
    frame.UpdateVoiceViews();
}

void CKwtApp::OnUpdateFileDirectPlay(CCmdUI& ui) { ui.Enable(contents::IsClass1To8(m_contentsClass)); }

// ---------------------------------------------------------------------------
// Shared by the dialogs

void CKwtApp::RebuildMenus()
{
    // Returning here also leaves m_docMenu as it was.
    if (!m_pMainFrame) return;
    CMenuResource frameMenu = CMenuResource::Parse(GetMenuText(), CMenuResource::kFrameMenuId);
    m_docMenu = CMenuResource::Parse(GetMenuText(), CMenuResource::kDocumentMenuId);
    // Pruning acts on a freshly parsed menu, so entries removed by an earlier call can come back.
    // It has to precede SetMenus, which hands the menu to the frame.
    m_startup.PruneMenus(frameMenu);
    m_pMainFrame->SetMenus(frameMenu, m_docMenu);
}

bool CKwtApp::BrowseForFolder(const std::string& title, std::string& folder)
{
    // Reports the same as no choice made and leaves folder untouched.
    if (IsBatchMode()) return false;
    return Ui().BrowseForFolder(title, folder);
}
