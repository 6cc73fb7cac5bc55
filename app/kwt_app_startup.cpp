// Start-up and shutdown of the application around its start-up part
// (app/app_startup.cpp), and the document's open and close.
#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/document_file_ops.h"
#include "app/document_shell.h"
#include "app/program_services.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <string>
#include <utility>

using namespace settings;

CKwtApp::StartResult CKwtApp::InitInstance(const std::vector<std::string>& arguments)
{
    // The document reaches the codec, the image builders, the converter
    // import and the shell through the services record from here on.
    Services();
    const CAppStartup::StepResult r = m_startup.Run(arguments);
    // A start that ended before its song or its window (an unusable
    // initialisation file, for one) has failed, whatever kind of run it is:
    // it has said why, and its status says it failed. A batch run has
    // written nothing.
    if (r == CAppStartup::kStepEnded && !m_startup.IsBatchFinished()) {
        if (!GetCommandLine().outputPath.empty()) {
            // Without string tables (the start said so in its own English)
            // the line is the program's own English too, not an empty one.
            const std::string text = LoadString(str::kBatchEndedBeforeConversion);
            BatchError(text.empty() ? std::string("the program ended before the song was converted") : text);
        }
        m_batchExitStatus = kBatchFailed;
    }
    // A start that went through runs the event loop (a batch run never gets
    // here: it has ended after its song).
    if (r == CAppStartup::kStepOk) return m_pMainFrame ? kStartRunning : kStartEnded;
    // A failed start destroys the main window, as does a finished batch run.
    CloseSplash();
    m_pMainFrame.reset();
    return r == CAppStartup::kStepEnded ? kStartEnded : kStartFailed;
}

void CKwtApp::SetMainFrame(std::unique_ptr<IMainWindow> frame)
{
    m_pMainFrame = std::move(frame);
    SetAppWindows(m_pMainFrame.get());
}

void CKwtApp::EndBatchRun()
{
    m_pDocument.reset();
    m_pMainFrame.reset();
    SetAppWindows(nullptr);
}

int CKwtApp::ExitInstance()
{
    CloseSplash();
    // The poll thread reads through the link: it ends before the link goes.
    if (m_pMainFrame) m_pMainFrame->EnableBoardPoll(false);
    m_device.CloseBoardLink();
    // The engine forgets the link's output before the link closes it.
    if (m_pMainFrame) m_pMainFrame->GetMidiOutCtrl().ReleaseMidiOut();
    m_midiThru.Disconnect();
    if (m_pMainFrame) {
        SetAppWindows(nullptr);
        m_pMainFrame.reset();
    }
    m_pDocument.reset();
    m_startup.ReleaseInstance();
    // A record of the application's own goes with the run it served.
    if (m_ownServices) {
        m_services = nullptr;
        m_ownServices.reset();
    }
    return 0;
}

CProgramServices& CKwtApp::Services()
{
    if (!m_services) {
        m_ownServices = std::make_unique<CProgramServices>(*this, CProgramServices::kDocuments | CProgramServices::kFrame);
        m_services = m_ownServices.get();
    }
    return *m_services;
}

bool CKwtApp::CloseDocument(bool destroy)
{
    if (m_pMainFrame) m_pMainFrame->StopPlayback();
    if (m_pDocument) {
        m_bSaveCancelled = false;
        // Every changed song is asked for, whatever its image holds.
        if (m_pDocument->IsModified(1)) {
            const int answer = AppMessageBox(msg::kSaveChanges);
            if (answer == kIdCancel) return false;
            if (answer == kIdYes) {
                const bool saved = SaveDocument();
                if (m_bSaveCancelled) {
                    m_bSaveCancelled = false;
                    return false;
                }
                // A save that wrote nothing keeps the song.
                if (!saved) return false;
            }
        }
    }
    return destroy ? DestroyDocument() : true;
}

bool CKwtApp::DestroyDocument()
{
    if (m_pDocument) {
        if (m_pMainFrame) {
            m_pMainFrame->HideToolWindows();
            m_pMainFrame->CloseEditorWindows();
        }
        m_pDocument.reset();
        if (CBoardLink* link = m_device.GetBoardLink()) link->PulseControl();
        if (m_contentsClass == contents::kClass5 && m_pMainFrame) ConfirmResetDevice(false, true);
    } else if (m_pMainFrame) {
        if (!m_pMainFrame->GetWindow(WindowKind::kDirectPlay) && !m_pMainFrame->GetWindow(WindowKind::kFileList)) {
            m_pMainFrame->GetMidiOutCtrl().ClearPosition();
            return true;
        }
        m_pMainFrame->CloseEditorWindows();
        m_pMainFrame->HideToolWindows();
    }
    m_device.SetBoardImageLoaded(false);
    if (m_pMainFrame) {
        m_pMainFrame->GetMidiOutCtrl().ClearPosition();
        m_pMainFrame->UpdateMenuBar();
    }
    return true;
}

bool CKwtApp::SaveAllModified()
{
    if (!CloseDocument(false)) return false;
    m_bSaveCancelled = false;
    if (m_voiceLibrary.IsModified()) {
        if (AppMessageBox(msg::kSaveVoiceChanges) == kIdYes && m_seams.saveVoiceLibrary) m_seams.saveVoiceLibrary();
    }
    if (m_bSaveCancelled) {
        m_bSaveCancelled = false;
        return false;
    }
    return DestroyDocument();
}

bool CKwtApp::OpenDocumentFile(const std::string& path, int channelMask)
{
    m_pDocument = DocumentOps().NewDocument();
    if (!m_pDocument->OpenWithOptions(path, channelMask, 24)) {
        m_pDocument.reset();
        return false;
    }
    return true;
}

void CKwtApp::SetDocument(std::unique_ptr<CZR1Doc> document)
{
    m_pDocument = std::move(document);
    if (m_pMainFrame) m_pMainFrame->UpdateMenuBar();
}
