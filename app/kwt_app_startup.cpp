// Start-up and shutdown of the application: the command line, the single
// instance, the initialisation file and the profile, the start-up mode
// dialog, the main frame, the serial port and the device, the default
// voices, the menus, and the command-line song with the batch conversion.
#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/document_file_ops.h"
#include "app/document_shell.h"
#include "app/file_command_paths.h"
#include "app/program_services.h"
#include "app/string_table.h"
#include "core/modes.h"
#include "core/zr1_doc.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "formats/zr1_voice_table.h"
#include "platform/code_page.h"
#include "platform/file_bytes.h"
#include "platform/file_path.h"
#include "platform/ini_file.h"
#include "platform/single_instance.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>


using namespace settings;

namespace {

// The single-instance lock lives beside the profile, so every profile
// location (every user, every test's own configuration folder) has its own.
std::string InstanceLockPath()
{
    return (std::filesystem::path(platform::ProfileFile::PathForKey(kMakerKey)).parent_path() / "Tavrin_ZRxAT.lock")
        .string();
}

// The step line of a failed device check: its reason on one line, or, with
// none, what the check could not serve.
std::string DeviceCheckFailure(int chipMode, const std::string& reason)
{
    std::string text = "the device check of chip mode " + std::to_string(chipMode) + " failed";
    if (reason.empty()) {
        if (chipMode != chip::kZr1 && chipMode != chip::kZr2 && chipMode != chip::kZr3 && chipMode != chip::kZr5)
            text += " (the profile's ATMode names no chip mode this program has)";
        return text;
    }
    std::string line;
    for (char c : reason) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    return text + ": " + line;
}

// Whether the initialisation file is there to read (its reading found it
// unusable rather than missing).
bool IniFilePresent(const CKwtApp& app)
{
    std::string path;
    app.BuildIniPath(path);
    return !path.empty() && platform::CheckFileForRead(path, platform::kDefaultFileReadLimit) == platform::FileReadFailure::kNone;
}

} // namespace

// A failed start names its step on standard error: always when the step
// showed no message of its own (a terminal is the only place left to say
// it), and in a batch run also when it did, since the box's text says what
// went wrong but not where, and a batch run may show it nowhere.
void CKwtApp::ReportStartupFailure(const std::string& step, bool messageShown) const
{
    if (messageShown && m_cmdInfo.outputPath.empty()) return;
    std::fprintf(stderr, "sonquill: start-up failed: %s\n", step.c_str());
    std::fflush(stderr);
}

CKwtApp::StartResult CKwtApp::InitInstance(const std::vector<std::string>& arguments)
{
    // The document reaches the codec, the image builders, the converter
    // import and the shell through the services record from here on.
    Services();
    const StepResult r = RunStartupSteps(arguments);
    // A batch run that ended before its song was converted (an unusable
    // initialisation file, for one) has written nothing.
    if (r == kStepEndQuietly && !m_cmdInfo.outputPath.empty() && !m_batchFinished) {
        BatchError("the program ended before the song was converted");
        m_batchExitStatus = kBatchFailed;
    }
    // A start that went through runs the event loop (a batch run never gets
    // here: it has ended after its song).
    if (r == kStepOk) return m_pMainFrame ? kStartRunning : kStartEnded;
    // A failed start destroys the main window, as does a finished batch run.
    CloseSplash();
    m_pMainFrame.reset();
    return r == kStepEndQuietly ? kStartEnded : kStartFailed;
}

// The start-up, step by step; each step says on failure how the start ends.
CKwtApp::StepResult CKwtApp::RunStartupSteps(const std::vector<std::string>& arguments)
{
    m_cmdInfo = ParseCommandLine(arguments);
    if (const StepResult r = ClaimSingleInstance(); r != kStepOk) return r;
    if (const StepResult r = ReadInstallation(); r != kStepOk) return r;
    SetRegistryKey(kMakerKey);
    PrepareProfile();
    if (const StepResult r = ConfirmStartupMode(); r != kStepOk) return r;
    SetSplash(m_cmdInfo.showSplash, m_contentsClass == contents::kClass4 ? 3 : contents::IsClass5Or7(m_contentsClass) ? 4 : 7);
    // Profile adjustments, GV state, GV type, code types.
    ApplyProfileSettings();

    m_pMainFrame = MakeMainFrame();
    SetAppWindows(m_pMainFrame.get());
    if (m_cmdInfo.comPort != 0) m_device.SetComPort(m_cmdInfo.comPort);
    SetOutputPath(m_cmdInfo.outputPath);
    // Message 7081 ("Unexpected problem is occurred") names no step: the
    // step is said on standard error as well.
    if (!OpenStartupPort(m_cmdInfo.comPort)) {
        ReportStartupFailure("the serial port of the evaluation board did not open", false);
        return kStepFail;
    }
    CMenuResource frameMenu;
    if (const StepResult r = CreateMainWindow(frameMenu); r != kStepOk) return r;
    if (const StepResult r = OpenStartupDevice(); r != kStepOk) return r;
    // Contents mode 2 only where it can be used; the device's profile and
    // blink settings; the output format.
    ApplyModeSettingRule();
    if (chip::IsZr35(m_zrMode)) ResetDevice();
    ApplyOutputFormatRule();
    ConnectStartupMidiThru();
    if (const StepResult r = LoadStartupVoices(); r != kStepOk) {
        ReportStartupFailure("the default voices of chip mode " + std::to_string(m_zrMode) + " did not load", true);
        return r;
    }
    if (const StepResult r = SetUpMainWindow(frameMenu); r != kStepOk) return r;
    ShowMainWindow();
    return OpenCommandLineFile();
}

CKwtApp::StepResult CKwtApp::ClaimSingleInstance()
{
    m_instanceLock = std::make_unique<CSingleInstanceLock>();
    if (m_instanceLock->Acquire(InstanceLockPath())) return kStepOk;
    AppMessageBox(msg::kAlreadyRunning);
    ReportStartupFailure("another running copy holds the profile", true);
    return kStepFail;
}

// The program folder (without it there is no initialisation file), the
// code page of the interface language and the initialisation file.
CKwtApp::StepResult CKwtApp::ReadInstallation()
{
    if (m_strProgramDir.empty()) {
        ReportStartupFailure("the program's folder is not known", false);
        return kStepEndQuietly;
    }
    platform::SetSystemAnsiCodePage(platform::AnsiCodePageForUILanguage(GetUILanguage()));
    switch (ReadIniFile()) {
    case kIniBadMode:
        // A file that is there but unusable is not "not found".
        AppMessageBox(IniFilePresent(*this) ? msg::kIniNoZrMode5 : msg::kIniNotFound);
        ReportStartupFailure("the initialisation file has no ZRMode of 5", true);
        return kStepEndQuietly;
    case kIniBadMaker:
        ReportStartupFailure("the initialisation file's MakerID is not 1 to 8", false);
        return kStepEndQuietly;
    case kIniOk: break;
    }
    return kStepOk;
}

// The main window with its menus (read once from one file: the frame's
// into `frameMenu`, the document's kept), placed and hidden for now.
CKwtApp::StepResult CKwtApp::CreateMainWindow(CMenuResource& frameMenu)
{
    if (!m_pMainFrame->Create()) {
        ReportStartupFailure("the main window could not be created", false);
        return kStepFail;
    }
    const std::string menuText = CMenuResource::LoadText(m_strProgramDir);
    frameMenu = CMenuResource::Parse(menuText, 1000);
    m_docMenu = CMenuResource::Parse(menuText, 1002);
    m_pMainFrame->RestorePlacementHidden();
    return kStepOk;
}

// The sound device, its firmware and its check.
CKwtApp::StepResult CKwtApp::OpenStartupDevice()
{
    if (InitDevice(5, true) == 0) {
        AppMessageBox(msg::kExitUnexpected);
        ReportStartupFailure("the sound device of chip mode " + std::to_string(m_zrMode) + " did not open", false);
        return kStepFail;
    }
    if (!CheckFirmware(5)) {
        AppMessageBox(msg::kExitNoBoard);
        ReportStartupFailure("the firmware check of the sound device failed", true);
        return kStepFail;
    }
    if (std::string reason; !CheckDevice(5, true, reason)) {
        ReportStartupFailure(DeviceCheckFailure(m_zrMode, reason), !reason.empty());
        return kStepFail;
    }
    return kStepOk;
}

// MIDI thru of a MIDI device in chip modes 3 and 5; an input that is the
// output's own port is not echoed.
void CKwtApp::ConnectStartupMidiThru()
{
    if (!chip::IsZr35(m_zrMode) || m_pMainFrame->GetMidiOutCtrl().GetConnectionType() != TMidiOutCtrl::kMidiDevice)
        return;
    int thruIn = GetProfileValue(kMIDIDeviceThruIn);
    if (thruIn > 0) {
        TMidiOutCtrl& engine = m_pMainFrame->GetMidiOutCtrl();
        const std::string inName = engine.GetMidiInDeviceName(thruIn - 1);
        const std::string outName = engine.GetMidiOutDeviceName(engine.GetMidiOutDevice());
        if (!outName.empty() && inName.find(outName) != std::string::npos) {
            WriteProfileValue(kMIDIDeviceThruIn, 0);
            thruIn = 0;
        }
    }
    if (m_seams.connectMidiThru) m_seams.connectMidiThru(thruIn, GetProfileValue(kMIDIDeviceThruOut));
}

// Display values and the volume bar's, the menus by chip mode, contents
// class, GV and language, dropped files and the control bars.
CKwtApp::StepResult CKwtApp::SetUpMainWindow(CMenuResource& frameMenu)
{
    LoadDisplaySettings();
    m_speakerVolume = m_eqValue = -1;
    m_voiceEditMv = 100;
    m_voiceEditVelocity = 64;
    m_voiceEditValue3 = 30;
    m_gvEditMv = 100;
    m_pMainFrame->UpdateControlBar();
    m_pMainFrame->UpdateReportBar();

    PruneMenus(frameMenu);
    // A batch run never shows its window: no menu bar is built for it.
    if (!IsBatchMode()) m_pMainFrame->SetMenus(frameMenu, m_docMenu);

    if (!CheckMainFrame()) {
        AppMessageBox(msg::kExitUnexpected);
        ReportStartupFailure("the main window's control bars could not be set up", false);
        return kStepFail;
    }
    return kStepOk;
}

bool CKwtApp::OpenStartupPort(int switchPort)
{
    const bool fromSwitch = switchPort != 0;
    int port = switchPort;
    if (!fromSwitch) {
        const int comPort = GetProfileValue(kCOMPort);
        if (GetProfileInt(kSectionSetting, kOutputType.key, 0) == 0 && comPort != -1) port = comPort + 1;
    }
    if (port == 0) return true;
    if (OpenComPort(port)) return true;
    if (fromSwitch) {
        AppMessageBox(msg::kExitUnexpected);
        return false;
    }
    // The profile's port is gone: the first of COM1 to COM4 that answers.
    for (int n = 1; n <= 4; ++n) {
        if (OpenComPort(n)) {
            AppMessageBox(msg::kComPortChanged, {n});
            WriteProfileValue(kCOMPort, n - 1);
            return true;
        }
    }
    AppMessageBox(msg::kExitUnexpected);
    return false;
}

CKwtApp::StepResult CKwtApp::LoadStartupVoices()
{
    switch (GetChipProfile().voices) {
    case chip::VoiceFiles::kZr1Table:
        if (const int message = LoadStartupZr1Voices(m_voiceLibrary, m_strProgramDir)) {
            AppMessageBox(message);
            return kStepFail;
        }
        return kStepOk;
    case chip::VoiceFiles::kZr2List: m_voiceLibrary.LoadDefaultVoices(); return kStepOk;
    case chip::VoiceFiles::kVoiceSet:
        if (!m_voiceLibrary.LoadDefaultVoices()) {
            AppMessageBox(msg::kOpenVoiceIllegalFormat);
            return kStepFail;
        }
        return kStepOk;
    case chip::VoiceFiles::kNone: break;
    }
    return kStepOk;
}

void CKwtApp::PruneMenus(CMenuResource& frameMenu)
{
    MenuPruneInputs in;
    in.chipMode = m_zrMode;
    in.contentsClass = m_contentsClass;
    in.makerId = m_makerId;
    in.uiLanguage = GetUILanguage();
    in.gvAvailable = IsGVAvailable();
    in.gvAvailableAtStart = m_pMainFrame && m_pMainFrame->IsGvAvailableAtStart();
    const std::pair<int, std::string*> texts[] = {
        {str::kMenuOpenVoiceFile, &in.openVoiceFileText},         {str::kMenuSaveVoiceFile, &in.saveVoiceFileText},
        {str::kMenuOpenZr1VoiceFile, &in.openZr1VoiceFileText},   {str::kMenuSaveZr1VoiceFile, &in.saveZr1VoiceFileText},
        {str::kMenuOpenZr2VoiceFile, &in.openZr2VoiceFileText},   {str::kMenuSaveZr2VoiceFile, &in.saveZr2VoiceFileText},
        {str::kMenuOpenZr3VoiceFile01, &in.openZr3VoiceFile01Text}};
    for (const auto& [id, text] : texts) StringTable().Load(id, *text);
    PruneStartupMenus(frameMenu, m_docMenu, in);
}

CKwtApp::StepResult CKwtApp::OpenCommandLineFile()
{
    const std::string& file = m_cmdInfo.fileName;
    // A batch run converts one song or ends at once: it must never stay
    // behind in its hidden window.
    if (IsBatchMode()) {
        const std::string refusal = BatchRefusal();
        m_batchFinished = true;
        if (!refusal.empty()) {
            BatchError(refusal);
            m_batchExitStatus = kBatchNotConverted;
            m_pMainFrame.reset();
            SetAppWindows(nullptr);
            return kStepEndQuietly;
        }
    }
    if (IsOrvaFileName(file)) {
        m_pMainFrame->OpenWindow(WindowKind::kFileList);
        if (m_seams.addToFileList) m_seams.addToFileList(file);
        return kStepOk;
    }
    if (file.empty()) return kStepOk;

    if (!OpenDocumentFile(file, 0xFFFF)) {
        // The window stays open without a song: the load has said why.
        if (!IsBatchMode()) return kStepOk;
        // The program started; this song could not be converted.
        BatchError("cannot open the song " + file);
        m_batchExitStatus = kBatchFailed;
        m_pMainFrame.reset();
        SetAppWindows(nullptr);
        return kStepEndQuietly;
    }
    // A batch run never shows its window: the song's views (and the fonts
    // they load) would be made for nothing.
    if (!IsBatchMode()) {
        m_pMainFrame->OpenWindow(WindowKind::kScore);
        m_pMainFrame->UpdateMenuBar();
        m_pMainFrame->UpdateControlBar();
        m_pMainFrame->UpdateReportBar();
        m_pMainFrame->UpdateEventViews();
        m_pMainFrame->UpdateVoiceViews();
        m_pMainFrame->UpdateFrameTitle();
    }
    AppLogMessage(msg::kLogOpenFile, file);

    if (!IsBatchMode()) return kStepOk;
    m_batchExitStatus = RunBatchConversion() ? 0 : kBatchFailed;
    m_pDocument.reset();
    m_pMainFrame.reset();
    SetAppWindows(nullptr);
    return kStepEndQuietly;
}

std::string CKwtApp::BatchRefusal() const
{
    const std::string& file = m_cmdInfo.fileName;
    // A switch written first without its '-' stands where the song should.
    if (file.empty() || !ParseOutputSwitch(file).empty() || ParseComSwitch(file) != 0)
        return "no song file to convert was given (the song comes before the switches)";
    if (IsOrvaFileName(file))
        return "an ORVA file is not converted: " + file;
    const std::string& out = m_strOutputPath;
    if (out.size() < 4 || out[out.size() - 4] != '.')
        return "the output path needs an extension of three letters: " + out;
    const std::string ext = out.substr(out.size() - 3);
    const std::string orva = GetOutputExtension();
    if (!IsExtension(ext, orva) && !IsExtension(ext, LoadString(str::kExtZr1)) && !IsExtension(ext, LoadString(str::kExtMid)))
        return "the output extension ." + ext + " names no conversion (." + orva + ", .zr1 or .mid)";
    // The song would be replaced by its own conversion.
    if (platform::IsSameFile(file, out)) return "the output is the song file itself: " + out;
    return std::string();
}

bool CKwtApp::RunBatchConversion()
{
    const std::string& out = m_strOutputPath;
    const std::string ext = out.substr(out.size() - 3);
    if (IsExtension(ext, GetOutputExtension())) {
        // A path the document cannot hold would leave the song's own name
        // as the one to save to.
        if (!m_pDocument->SetPathName(out)) {
            BatchError("could not write " + out + ": the path is longer than " + std::to_string(platform::kMaxPath - 1) +
                       " characters");
            return false;
        }
        // The names are the document's, normalised as the save writes them
        // ("missing/../w.tnf" is "w.tnf").
        const std::string saved = m_pDocument->GetPathName().empty() ? out : m_pDocument->GetPathName();
        const bool done = SaveDocument();
        // The ZR-1 and ZR-2 builders make no ORVA/Tunlet image: that save
        // only beeps, so the batch run says why nothing was written.
        if (!done && m_contentsClass == contents::kClass4 && (chip::IsZr12(m_zrMode)))
            BatchError("chip mode ZR-" + std::to_string(m_zrMode) + " writes no ORVA/Tunlet file (contents class 4)");
        // The save lists the files it wrote (a Tunlet save one per part),
        // also those written before a part failed.
        const std::vector<std::string>& written = m_pDocument->GetSavedFiles();
        for (const std::string& path : written) BatchWrote(path);
        const bool wrote = !written.empty();
        if (done && !wrote) BatchError("the save wrote no file: " + saved);
        return done && wrote;
    }
    if (IsExtension(ext, LoadString(str::kExtZr1))) return OnFileExportZr1();
    if (IsExtension(ext, LoadString(str::kExtMid))) return OnFileExportSmf();
    return false;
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
    if (m_instanceLock) m_instanceLock->Release();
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
