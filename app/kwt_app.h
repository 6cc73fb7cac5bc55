#pragma once
#include "app/app_device.h"
#include "app/app_file_commands.h"
#include "app/app_startup.h"
#include "app/app_voice_commands.h"
#include "app/command_line.h"
#include "app/command_map.h"
#include "app/file_command_paths.h"
#include "app/main_window.h"
#include "app/menu_resource.h"
#include "app/profile_values.h"
#include "app/ui_services.h"
#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "core/services/document_io_services.h"
#include "core/gv/gv_voice_record.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "platform/ini_file.h"
#include "playback/midi_thru_link.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class CBoardLink;
class CBusyDlg;
class CFileDialogPanel;
class CZR2FmVoiceList;
class CZR3ImportVZRFileDlg;
class CByteStream;
class IDocumentFileOps;
class CMainFrame;
class CProgramServices;
class CZR1Doc;
struct COrvaNoteOutcome;

// Command id of Help > "Authoring Tool Help...".
constexpr int kIdHelpManual = 40995;

// The option panels of the file dialogs, and what one held after OK.
enum class FilePanel {
    kNone,
    kComment,  // a comment line (values.comment) and an option box
    kOrvaLoad, // ORVA load: tempo and compression (chip mode values.chipMode)
    kSmfLoad,  // SMF load: channels and timebase (chip mode values.chipMode)
    kZr1Load,  // ZR-1 load: the tempo factor
    kOrvaSave, // ORVA save: timebase, Compress (shown with values.showCompress), DVX
};
struct FilePanelValues {
    ChipMode chipMode;
    std::string comment;
    bool showCompress = false;
    int tempo = 0;
    int compress = 0;
    int channelMask = 0xFFFF;
    int timebase = 24;
    int tempoFactor = 0;
    int timebaseMs = 0;
    int dvx = 0;
};

// The application object: the installation's and the user's settings, the
// chip mode, message boxes by string id, the File Access Log and the
// conversion reports. Start-up (the command line, the single instance, the
// main frame) builds on it.
class CKwtApp : public ICommandTarget {
public:
    CKwtApp();
    ~CKwtApp() override;
    CKwtApp(const CKwtApp&) = delete;
    CKwtApp& operator=(const CKwtApp&) = delete;

    // --- The user interface and the windows (null: none; boxes then go to
    // standard error and answer with their first button).
    void SetUiServices(IUiServices* ui);
    // The record of the process-wide services the program built for its run
    // (null: none). Without one, the application makes a record of its own
    // for the document and frame services while it runs (tests start it so).
    void SetServices(CProgramServices* services) { m_services = services; }
    CProgramServices* GetServices() const { return m_services; }
    CProgramServices& Services();
    void SetAppWindows(IAppWindows* windows);
    // The warning sound, for controls that refuse an input.
    void Beep();
    // A file dialog of the windows' commands; false when cancelled (and in a
    // batch run, which asks nobody).
    bool GetFileName(const FileDialogSpec& spec, std::string& path) { return !IsBatchMode() && Ui().GetFileName(spec, path); }
    // The program's window layers install their window makers through this
    // when the main frame is made, before any window opens.
    using WindowRegistration = std::function<void(CMainFrame&)>;
    void SetWindowRegistration(WindowRegistration registration) { m_windowRegistration = std::move(registration); }
    const WindowRegistration& GetWindowRegistration() const { return m_windowRegistration; }

    // --- Program folder, batch mode
    // Folder of the program, ending with '/'.
    void SetProgramDir(const std::string& dir);
    std::string GetAppFolder() const { return m_strProgramDir; }
    // The initialisation file: the path in SONQUILL_INI when set, else the
    // program folder + "ZR5_AT.ini"; out stays unchanged when neither is known.
    void BuildIniPath(std::string& out) const;
    void SetOutputPath(const std::string& path) { m_strOutputPath = path; }
    const std::string& GetOutputPath() const { return m_strOutputPath; }
    bool IsBatchMode() const { return !m_strOutputPath.empty(); }

    // --- Initialisation file (read once, at start-up)
    enum IniStatus {
        kIniOk,
        kIniBadMode,  // "ZRMode" is not 5: message 7078, no main window
        kIniBadMaker, // "MakerID" outside 1..8: its message, no main window
    };
    IniStatus ReadIniFile();
    static int ReadIniValue(const platform::IniFile& ini, const settings::IniValue& value);

    // --- Per-user profile
    // Opens the profile of a maker key ($XDG_CONFIG_HOME/Sonquill/<key>.ini).
    void SetRegistryKey(const std::string& makerKey);
    void OpenProfile(const std::string& path);
    const platform::ProfileFile& Profile() const { return m_profile; }
    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const;
    bool WriteProfileInt(const std::string& section, const std::string& key, int value);
    std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
    bool GetProfileBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const;
    bool WriteProfileBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& bytes);
    bool DeleteProfileSection(const std::string& section);
    int GetProfileValue(const settings::ProfileValue& value) const;
    bool WriteProfileValue(const settings::ProfileValue& value, int v);
    // The profile's chip mode ("ATMode"): the number stored there, as it
    // is, whether it names a mode or not; without one, the key's default
    // (ZR-5) or `missing`.
    ChipMode GetProfileChipMode() const;
    ChipMode GetProfileChipMode(ChipMode missing) const;
    bool WriteProfileChipMode(ChipMode mode);
    std::string GetProfileText(const settings::ProfileText& value) const;
    bool WriteProfileText(const settings::ProfileText& value, const std::string& text);

    // --- Start-up's settings steps, in their order around the start-up mode
    // dialog and the device set-up.
    // Before the dialog: "OutputType" written as 1 when absent.
    void PrepareProfile();
    // After the dialog: mode-dependent profile corrections, the GV state,
    // the GV type and the code types.
    void ApplyProfileSettings();
    // After the device set-up: contents mode 2 only where it can be used.
    void ApplyModeSettingRule();
    // The output format that fits the contents class.
    void ApplyOutputFormatRule();
    // Program and note origins from the profile; volume-bar values unset.
    void LoadDisplaySettings();

    // --- Modes and settings
    ChipMode GetZRMode() const { return m_zrMode; }
    int SetZRMode(ChipMode mode);
    // What the chip mode means (its converters, voices, counts), chosen when
    // the mode is set.
    const chip::Profile& GetChipProfile() const { return *m_chipProfile; }
    ContentsClass GetContentsClass() const { return m_contentsClass; }
    // What the contents class means for the files the program writes.
    const contents::ClassProfile& GetClassProfile() const { return contents::ClassProfileOf(m_contentsClass); }
    // The start-up mode dialog's choice of contents class and device kind.
    void SetContentsClass(ContentsClass contentsClass) { m_contentsClass = contentsClass; }
    void SetPellamModeKind(int kind) { m_pellamModeKind = kind; }
    int GetPellamModeKind() const { return m_pellamModeKind; }
    ContentsClass GetIniContentsClass() const { return m_iniContentsClass; }
    ContentsClass GetInstalledContentsClass() const { return GetIniContentsClass(); }
    int GetMakerID() const { return m_makerId; }
    int GetDvx() const { return 0; }
    bool IsGVOn() const { return m_zrMode == chip::kZr5 && m_bGvAvailable && m_bGvOn; }
    bool SetGVOn(bool on);
    bool IsGVAvailable() const { return m_bGvAvailable; }
    void SetGVAvailable(bool available) { m_bGvAvailable = available; }
    bool IsGVInstalled() const { return m_bGvInstalled; }
    bool IsGVSGOn() const;
    bool IsContentsClass5Or7() const { return contents::IsClass5Or7(m_contentsClass); }
    int GetCodeType() const { return m_codeType; }
    bool SetCodeType(int type);
    int GetVentraCodeType() const { return m_ventraCodeType; }
    bool SetVentraCodeType(int type);
    std::uint8_t GetOriginPch() const { return m_originPch; }
    int SetOriginPch(std::uint8_t origin) { m_originPch = origin; return 1; }
    std::uint8_t GetOriginNote() const { return m_originNote; }
    int SetOriginNote(std::uint8_t origin) { m_originNote = origin; return 1; }
    std::string GetDefaultDir(int kind) const;
    int GetComPort() const { return m_device.GetComPort(); }
    // Whether contents mode 2 ("ALL64") can be used in the chip mode with GV
    // on or off; without arguments, in the current mode and GV state.
    bool CanUseModeSetting2() const;
    bool CanUseModeSetting2(ChipMode mode, bool gvOn) const;
    bool IsDefaultLyricCodeType(int type) const;
    // The code type that suits the interface language: 0 Japanese, 2 Korean,
    // 35 otherwise.
    static int LanguageDefaultCodeType();

    int GetMasterVolume() const { return m_masterVolume; }
    // The volume bar's values: MV 0..127 (-1 while unset), SP and EQ 0..31;
    // these setters clamp to the ranges (the bar clamps HP itself). Main
    // thread only, as the bar writes MV at every Play and position notice:
    // a player is handed what it needs of them there (the ZR-1 sequencer's
    // round, TMidiOutCtrl::HandOverRound; the board's and the engine's
    // start values).
    void SetMasterVolume(int v) { m_masterVolume = v == -1 ? -1 : Clamp(v, 127); }
    int GetSpeakerVolume() const { return m_speakerVolume; }
    void SetSpeakerVolume(int v) { m_speakerVolume = Clamp(v, 31); }
    int GetEqualizer() const { return m_eqValue; }
    void SetEqualizer(int v) { m_eqValue = Clamp(v, 31); }
    static int Clamp(int v, int maximum) { return v < 0 ? 0 : v > maximum ? maximum : v; }
    // The master volume the volume bar starts with: 100 in contents classes
    // 1, 4, 6 and 7, otherwise Setting/MasterVolume (128, the default, means
    // 100).
    int GetDefaultMasterVolume() const;
    // The voice editor sheet's audition volume and velocity, kept for the
    // run (100 and 64 from start-up); the setters clamp to 0..127.
    int GetAuditionVolume() const { return m_voiceEditMv; }
    int GetAuditionVelocity() const { return m_voiceEditVelocity; }
    void SetAuditionVolume(int v) { m_voiceEditMv = v < 0 ? 0 : v > 127 ? 127 : v; }
    void SetAuditionVelocity(int v) { m_voiceEditVelocity = v < 0 ? 0 : v > 127 ? 127 : v; }
    int GetHeadphoneVolume() const { return m_headphoneVolume; }
    void SetHeadphoneVolume(int v) { m_headphoneVolume = v; }
    // The GV master volume (0..127) the outside GV voice editor and the
    // GV-Script Edit dialog start with and hand back (100 each run until
    // they do).
    int GetGvMasterVolume() const { return m_gvEditMv; }
    void SetGvMasterVolume(int v) { m_gvEditMv = v; }
    // The GV voice clipboard of the Voice List's GV tab and the GV Extend
    // Voice Map: one record, in use once something was copied.
    CGvVoiceRecord& GetGvVoiceClipboard() { return m_gvVoiceClipboard; }

    // --- Window placement, under "WindowPosition\<class name>"
    int SaveWindowPlacement(QWidget* window);
    int RestoreWindowPlacement(QWidget* window, int show, int left, int top, int right, int bottom);

    // --- Messages and the File Access Log
    int AppMessageBox(int id, const std::vector<MsgArg>& args = {});
    // The message of the id with the text of `reasonId` on a line of its own
    // below it (none for 0).
    int AppMessageBoxWithReason(int id, int reasonId);
    int MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId);
    int MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId);
    // In a batch run, a line on standard error that says more about the
    // message before it; nothing otherwise.
    void BatchDetail(const std::string& text) const;
    // The text of a message id in the interface language (the model joins
    // such texts into one box).
    std::string GetMessageText(int id) const { return LoadString(id); }
    void AppLogMessage(int id, const std::string& detail, const std::vector<MsgArg>& args = {});
    void AppendAccessLog(const char* text, const char* detail);
    static constexpr unsigned kAccessLogLines = 500;
    static constexpr std::size_t kAccessLogLineChars = 256;
    // Line n of the log (0-based); empty beyond the lines used.
    const std::string& GetAccessLogLine(unsigned n) const;
    unsigned GetAccessLogCount() const { return m_accessLogCount; }
    // A note number as text ("C# 3"), the octave counted from the note origin;
    // empty above 127.
    std::string FormatNoteName(int note) const;
    // Help > "Authoring Tool Help...": the manual of the interface language.
    void OnHelpManual();

    // --- Conversion reports
    int ReportConverterError(int converterType, std::uint32_t result, std::uint32_t flags);
    int ReportConverterWarnings(int converterType, std::uint32_t flags);
    bool ReportImportResult(int flags);
    bool ReportContentWarnings(int flags);
    bool ConfirmImageWarnings(int flags) { return ReportContentWarnings(flags); }

    // --- Start-up and shutdown
    enum StartResult {
        kStartFailed,  // start-up failed: the program ends with status 1
        kStartEnded,   // ended without a main window (or after a batch run)
        kStartRunning, // the main window is up: run the event loop
    };
    // Brings the program up from its arguments (those after the program
    // name). The windowed program's frame needs a QApplication.
    StartResult InitInstance(const std::vector<std::string>& arguments);
    // The exit status of a run that does not go on into the event loop:
    // 1 for a start that failed, else the status its end set. A start that
    // ends before its window or its song (an installation that cannot be
    // used) ends with kBatchFailed in a window run as in a batch run, so
    // that the same failure gives the same status either way.
    int ExitStatusOf(StartResult started) const { return started == kStartFailed ? 1 : m_batchExitStatus; }
    // Releases what start-up acquired; the exit status of the program.
    int ExitInstance();
    // Before the main window closes: the document's and the voice library's
    // save questions; false keeps the program open.
    bool SaveAllModified();
    // The start-up part (app/app_startup.h) the application owns.
    CAppStartup& Startup() { return m_startup; }
    const CCommandLineInfo& GetCommandLine() const { return m_startup.GetCommandLine(); }
    // The main window: the windowed program's frame (null in a program
    // without windows), and whichever frame the run made.
    CMainFrame* GetMainFrame() const;
    IMainWindow* GetFrame() const { return m_pMainFrame.get(); }
    CZR1Doc* GetDocument() const { return m_pDocument.get(); }
    // The document menu (shown while a song is open).
    const CMenuResource& GetDocMenu() const { return m_docMenu; }
    CMenuResource& DocMenu() { return m_docMenu; }
    // The exit status of a batch run.
    int GetBatchExitStatus() const { return m_batchExitStatus; }
    void SetBatchExitStatus(int status) { m_batchExitStatus = status; }

    // --- What start-up (app/app_startup.cpp) asks of the application.
    // The main frame of the program: the windowed one, or in a program
    // without windows the batch run's (defined with each program's window
    // side).
    std::unique_ptr<IMainWindow> MakeMainFrame();
    // Makes a frame the application's main window (null: none), as the
    // windows' owner too.
    void SetMainFrame(std::unique_ptr<IMainWindow> frame);
    // The end of a batch run: the song goes, then its frame.
    void EndBatchRun();
    // The start-up mode dialog, where the installation asks for it; false
    // ends the start.
    bool ConfirmStartupMode();
    // The splash window: whether start-up shows it (and its picture), and
    // closing it.
    void SetSplash(bool enabled, int state);
    void CloseSplash();
    void ShowMainWindow();
    // The volume bar's values unset and the voice editors' audition values
    // as each run starts them.
    void ResetVolumeBarValues()
    {
        m_speakerVolume = m_eqValue = -1;
        m_voiceEditMv = 100;
        m_voiceEditVelocity = 64;
        m_voiceEditValue3 = 30;
        m_gvEditMv = 100;
    }
    // In a batch run, a failure or a written file on standard error or
    // output.
    void BatchError(const std::string& reason) const;
    // The same with a text of the string table, in the run's language.
    void BatchError(int id, const std::vector<MsgArg>& args = {}) const;
    void BatchWrote(const std::string& path);
    // In a batch run, a message that tells what the song loses or has
    // changed on its way into the output: it is true only of a file that is
    // written, so it waits on standard error's behalf until the run writes
    // one (and goes with the run when none is written).
    void BatchLoss(const std::string& text);

    // The ZR-5S control bar's set-up at start-up; false without a main
    // frame (nothing else in it can fail).
    bool CheckMainFrame();
    // Before a chip-mode or mode-setting change: a changed voice library is
    // offered for saving (7097). Yes saves it; the answer (or, with nothing
    // to save, Yes) is returned.
    int SaveVoiceLibraryIfModified();
    // The Velocity Change item of the document menu after a chip-mode change
    // (contents class 4 only: chip mode 3 has none, 5 has it). Returns 1.
    int UpdateVelocityChangeMenu();
    // The default voices of the working chip mode read again while the
    // program runs (the voice set emptied first). An empty path when they
    // serve; else the file that could not, and why in the interface
    // language (missing, a folder, empty, too large, an illegal format).
    struct DefaultVoiceFault {
        std::string path;
        std::string reason;
    };
    DefaultVoiceFault ReloadDefaultVoices();
    // Why the default voice file that just failed cannot serve.
    std::string DefaultVoiceFileReason(const std::string& path) const;
    // A change whose default voices did not load (`fault`) is not kept: the
    // chip mode `previous` comes back with its device and its voices (the
    // caller rebuilds the menus), or the mode setting `previous` with its
    // voices. Then one box says so, naming the file and why, and the voices
    // in force as well when they cannot be read again either (the voice
    // set is left empty then).
    void RefuseChipModeChange(ChipMode previous, const DefaultVoiceFault& fault);
    void RefuseContentsModeChange(int previous, const DefaultVoiceFault& fault);

    // --- Serial port and device set-up
    // The device part (app/app_device.h) the application owns; the names
    // below forward to it.
    CAppDevice& AppDevice() { return m_device; }
    bool OpenComPort(int port) { return m_device.OpenComPort(port); }
    int InitDevice(ChipMode chipFamily, bool notify) { return m_device.InitDevice(chipFamily, notify); }
    bool CheckFirmware(ChipMode chipFamily) { return m_device.CheckFirmware(chipFamily); }
    int DownloadFirmware(ChipMode chipFamily, const void* data, int size, int flag) { return m_device.DownloadFirmware(chipFamily, data, size, flag); }
    bool CheckDevice(ChipMode chipFamily, bool show) { return m_device.CheckDevice(chipFamily, show); }
    // The same, handing out the reason text of a failure (empty: none).
    bool CheckDevice(ChipMode chipFamily, bool show, std::string& reason) { return m_device.CheckDevice(chipFamily, show, reason); }
    bool CheckZr3Device(std::string& message) { return m_device.CheckZr3Device(message); }
    bool CheckZr5Device(std::string& message) { return m_device.CheckZr5Device(message); }
    void ResetDevice() { m_device.ResetDevice(); }
    void SendDeviceProfile() { m_device.SendDeviceProfile(); }
    void GetDeviceProfile(std::uint8_t& kind, std::uint8_t& a, std::uint8_t& b, std::uint8_t& c) const { m_device.GetDeviceProfile(kind, a, b, c); }
    void ApplyBlinkSettings() { m_device.ApplyBlinkSettings(); }
    void ConfirmResetDevice(bool ask, bool notify) { m_device.ConfirmResetDevice(ask, notify); }
    void OnOptionReset() { ConfirmResetDevice(true, true); }
    void OnFirmwareUpload() { m_device.OnFirmwareUpload(); }
    // Status reads of the board (a link must be open).
    bool ReadBoardStatus(char status[2]) { return m_device.ReadBoardStatus(status); }
    bool IsBoardAlive() { return m_device.IsBoardAlive(); }
    CBoardLink* GetBoardLink() const { return m_device.GetBoardLink(); }
    // The board's note play: stop (needs a link and an uploaded image) and
    // set-up (octave, the two operator words as stored, key code, length
    // type; needs a link). 0 without what they need.
    int StopBoardPlay() { return m_device.StopBoardPlay(); }
    int SetupBoardPlay(int octave, const std::uint8_t* words, int keyCode, int lengthType) { return m_device.SetupBoardPlay(octave, words, keyCode, lengthType); }
    int GetBoardVersion() const { return m_device.GetBoardVersion(); }
    // Start-up's serial port: the port of the "COM:" switch (its failure is
    // 7081), else, outside a batch run, the profile's board port with COM1
    // to COM4 as fallback (7080 and the new "COMPort" on success, 7081 when
    // none opens). False ends the start.
    bool OpenStartupPort(int switchPort) { return m_startup.OpenStartupPort(switchPort); }
    // The device path of a COM port: Setting "COM<n>Device" of the profile
    // when set, else /dev/ttyS<n-1>.
    std::string ComPortDevice(int port) const { return m_device.ComPortDevice(port); }
    // The firmware image built into the program (empty when there is none).
    static std::vector<std::uint8_t> BuiltInFirmware() { return CAppDevice::BuiltInFirmware(); }
    // Times a board may answer its status with two zero characters before
    // the port counts as failed.
    static constexpr int kBoardStatusRetries = 20;

    // A device failed beyond repair (reset, firmware upload, preference or
    // chip-mode change): shows the message, offers to save a changed song
    // (7091) with a save that skips the device check, then ends the process
    // with kDeviceFailureExitStatus.
    // The firmware file dialog of the upload (false: cancelled, or nobody to
    // ask).
    bool AskFirmwareFile(std::string& path);
    [[noreturn]] void EndAfterDeviceFailure(int messageId) { m_device.EndAfterDeviceFailure(messageId); }
    static constexpr int kDeviceFailureExitStatus = 3;

    // --- Seams that later parts of the program fill.
    struct Seams {
        // The voice library's save (7096).
        std::function<void()> saveVoiceLibrary;
        // The save after a device failure (no device check).
        std::function<bool()> rescueSave;
        // The File List window takes a file.
        std::function<bool(const std::string& path)> addToFileList;
        // The MIDI thru link: input n-1 (0 none) and output device.
        std::function<void(int thruIn, int thruOut)> connectMidiThru;
        // The dialogs of the Transpose and Crestcheck commands, run modally.
        std::function<void()> transposeDialog;
        std::function<void()> crestcheckDialog;
        // Ends the process at once with a status (tests replace it).
        std::function<void(int status)> exitProcess;
    };
    Seams& GetSeams() { return m_seams; }
    // The File List's paths while its window is closed (taken and emptied
    // when it opens, refilled when it closes).
    std::vector<std::string>& GetPendingFileList() { return m_pendingFileList; }
    // Whether Reload from SMF's file is there, kept between update passes.
    CReloadSourceCheck& GetReloadSourceCheck() { return m_reloadSource; }
    CVoiceLibrary& GetVoiceLibrary() { return m_voiceLibrary; }
    // The close procedure of the document: its save question when changed;
    // false when the user cancelled. With destroy the document then goes.
    bool CloseDocument(bool destroy);
    bool DestroyDocument();
    // Opens a song as the new document (channel mask, timebase option 24);
    // false (no document) when it cannot be loaded.
    bool OpenDocumentFile(const std::string& path, int channelMask);
    // Makes a document the application's (null: none).
    void SetDocument(std::unique_ptr<CZR1Doc> document);
    // A save or voice save dialog was cancelled.
    void SetSaveCancelled(bool cancelled) { m_bSaveCancelled = cancelled; }

    // --- Commands
    CCommandMap& Commands() override { return m_commands; }

    // --- File commands (New, Open, Import from SMF, Save, Save As, Close,
    // Reload from SMF) and their update handlers: the file-command part
    // (app/app_file_commands.h) the application owns; the names below
    // forward to it.
    CAppFileCommands& FileCommands() { return m_fileCommands; }
    void OnFileNew() { m_fileCommands.OnFileNew(); }
    void OnFileOpen() { m_fileCommands.OnFileOpen(); }
    void OnFileImportSmf() { m_fileCommands.OnFileImportSmf(); }
    void OnFileSave() { m_fileCommands.OnFileSave(); }
    void OnFileSaveAs() { m_fileCommands.OnFileSaveAs(); }
    void OnFileClose() { m_fileCommands.OnFileClose(); }
    void OnFileReloadSmf() { m_fileCommands.OnFileReloadSmf(); }
    void OnUpdateFileOpen(CCmdUI& ui) { m_fileCommands.OnUpdateFileOpen(ui); }
    void OnUpdateFileImportSmf(CCmdUI& ui) { m_fileCommands.OnUpdateFileImportSmf(ui); }
    void OnUpdateFileSave(CCmdUI& ui) { m_fileCommands.OnUpdateFileSave(ui); }
    void OnUpdateFileSaveAs(CCmdUI& ui) { m_fileCommands.OnUpdateFileSaveAs(ui); }
    void OnUpdateFileReloadSmf(CCmdUI& ui) { m_fileCommands.OnUpdateFileReloadSmf(ui); }
    // Save and Save As of the chip mode; true only when the song was written.
    bool SaveDocument() { return m_fileCommands.SaveDocument(); }
    bool SaveDocumentAsDialog() { return m_fileCommands.SaveDocumentAsDialog(); }
    bool SaveZr1Song() { return m_fileCommands.SaveZr1Song(); }
    bool SaveZr2Song() { return m_fileCommands.SaveZr2Song(); }
    bool SaveOrvaSong() { return m_fileCommands.SaveOrvaSong(); }
    bool SaveAsZr1Song() { return m_fileCommands.SaveAsZr1Song(); }
    bool SaveAsZr2Song() { return m_fileCommands.SaveAsZr2Song(); }
    // The Save As dialog of a ZR-1 or ZR-2 song, asked until a name is saved
    // or the user cancels; comment is the panel's size line.
    bool AskNameAndSaveZr12(const std::string& comment) { return m_fileCommands.AskNameAndSaveZr12(comment); }
    bool SaveAsOutputFile() { return m_fileCommands.SaveAsOutputFile(); }
    // Has the document store itself to the path; true after writing. With
    // checkBoard the evaluation board is asked afterwards and its silence
    // ends the program (the file is written by then).
    bool SaveDocumentAs(const std::string& path, bool checkBoard = true) { return m_fileCommands.SaveDocumentAs(path, checkBoard); }
    // Without a serial link, or when the board answers, true.
    bool CheckBoardLink() { return m_fileCommands.CheckBoardLink(); }
    // The save after a device failure skips the board check.
    bool SkipsBoardCheck() const { return m_bSkipBoardCheck; }
    // Messages shown (in a batch run, printed) so far.
    unsigned GetMessagesShown() const { return m_messagesShown; }
    // A file dialog of the commands (false when cancelled, and in a batch
    // run, which asks nobody); dirKind is the default folder's kind, -1 for
    // none.
    bool AskFileName(bool save, int extId, int filterId, int dirKind, std::string& path,
                     const std::string& comment = std::string(), CFileDialogPanel* panel = nullptr);
    // The same with an option panel below the file list (the windowed
    // program's; a program without windows asks nobody): what the panel
    // held after OK is in values.
    bool AskFileNameWithPanel(FilePanel panel, FilePanelValues& values, bool save, int extId, int filterId, int dirKind,
                              std::string& path);
    // Board play (the transport with the board as target; app/app_board.cpp).
    // Each answers 0 without a serial link; start, stop and rewind also
    // need a song image on the board. The upload builds the document's ZR-1
    // image (7088 when the build gives a reason, 7087 for 28672 bytes and
    // more) and puts it on the board; start plays it at the volume bar's
    // master and headphone volumes; the counter read gives the position in
    // ms.
    int RewindBoardPlay() { return m_device.RewindBoardPlay(); }
    int StartBoardPlay() { return m_device.StartBoardPlay(); }
    // The volume bar's speaker and headphone volumes to the board, when
    // they differ from the ones it has; 0 without a link or when the board
    // did not take them.
    int SendBoardVolumes() { return m_device.SendBoardVolumes(); }
    bool UploadZr1ImageToBoard() { return m_device.UploadZr1ImageToBoard(); }
    bool ReadBoardCounter(int& value) { return m_device.ReadBoardCounter(value); }
    // The largest ZR-1 image the board holds is one byte under this.
    static constexpr int kBoardImageLimit = 0x7000;
    // The MIDI thru link, connected at start-up and from the preferences
    // through Seams::connectMidiThru.
    CMidiThruLink& GetMidiThru() { return m_midiThru; }
    // The output kind of the contents class: "mld" (1, 6, 7), "tnf" (4) or
    // "mmf", and the string id of its file filter.
    std::string GetOutputExtension() const { return m_fileCommands.GetOutputExtension(); }
    int GetOutputFilterId() const { return m_fileCommands.GetOutputFilterId(); }
    // The converter type the Open (open true) or Save update handlers probe
    // in chip modes 3 and 5; -1 when the item is disabled.
    int GetFileProbeType(bool open) const { return m_fileCommands.GetFileProbeType(open); }

    // --- Export and import commands
    bool OnFileExportZr1();
    void OnFileExportZr3Hardware();
    bool OnFileExportSmf();
    void OnFileImportZr1();
    void OnFileConvertVoiceList();
    void OnUpdateFileExportZr1(CCmdUI& ui);
    void OnUpdateFileExportZr3Hardware(CCmdUI& ui);
    void OnUpdateFileExportSmf(CCmdUI& ui);
    void OnUpdateFileImportZr1(CCmdUI& ui);
    // The ZR-1 song image of the document with a setup block; false with the
    // reason set when the conversion failed (empty when no image was made),
    // which has then been told once. `outcomes`, when given, learns what
    // the image made of each note of the song's ORVA image.
    bool BuildZr1Image(CByteStream& out, const std::uint8_t (&setupBlock)[272], std::string& reason,
                       std::vector<COrvaNoteOutcome>* outcomes = nullptr);
    // The ZR-1 image's size (0 on failure) with the song's setup block.
    int BuildDocumentZr1Image(std::string& reason) { return m_fileCommands.BuildDocumentZr1Image(reason); }

    // --- Voice file commands (Voice Open, Voice Save, Import Voice List):
    // the application's owned part (app/app_voice_commands.h).
    CAppVoiceCommands& VoiceCommands() { return m_voiceCommands; }
    void OnFileVoiceOpen() { m_voiceCommands.OnFileVoiceOpen(); }
    void OnFileVoiceSave() { m_voiceCommands.OnFileVoiceSave(); }
    void OnFileImportVoiceList() { m_voiceCommands.OnFileImportVoiceList(); }
    // Enabled while nothing plays.
    void OnUpdateWhenStopped(CCmdUI& ui) { m_voiceCommands.OnUpdateWhenStopped(ui); }
    int GetVoiceLoadKind() const { return m_voiceCommands.GetVoiceLoadKind(); }
    bool LoadZr1VoiceFile() { return m_voiceCommands.LoadZr1VoiceFile(); }
    bool LoadZr2VoiceFile() { return m_voiceCommands.LoadZr2VoiceFile(); }
    bool LoadVoiceSetFile(int loadKind) { return m_voiceCommands.LoadVoiceSetFile(loadKind); }
    // The Voice Save of the chip mode; true only when the file was written.
    bool SaveVoiceFileOfMode() { return m_voiceCommands.SaveVoiceFileOfMode(); }
    bool SaveZr1VoiceFile() { return m_voiceCommands.SaveZr1VoiceFile(); }
    bool SaveZr2VoiceFile() { return m_voiceCommands.SaveZr2VoiceFile(); }
    void ImportZr2Voices(const CZR2FmVoiceList& list, const CZR3ImportVZRFileDlg& banks)
    {
        m_voiceCommands.ImportZr2Voices(list, banks);
    }

    // --- Application commands: About, the websites, Transpose, Preference,
    // Crestcheck and Direct Play (kwt_app_commands.cpp)
    void OnAppAbout();
    // The four ORVA website commands and the GV website command.
    void OnHelpWebsite(int command);
    void OnEditTranspose();
    // A song is open and rests: an edit of its events may run.
    bool CanEditSongEvents() const;
    void OnOptionPreference();
    void OnUpdateOptionPreference(CCmdUI& ui);
    void OnOptionCrestcheck();
    void RunCrestcheckDialog();
    void OnUpdateOptionCrestcheck(CCmdUI& ui);
    void OnFileDirectPlay();
    void OnUpdateFileDirectPlay(CCmdUI& ui);
    // The page a website command opens on the two sites (empty for another
    // command, or when its site is not set).
    static std::string WebsiteUrl(int command, ContentsClass contentsClass, int makerId, const std::string& orvaSite,
                                  const std::string& gvSite);
    // A website address of the initialisation file as the commands use it:
    // an "http://" or "https://" address without trailing '/', else empty
    // (the shell would open any other kind of address with whatever
    // program it names).
    static std::string WebsiteAddress(const std::string& text);
    // Around a call into the outside GV voice editor: the first zeroes the
    // 4-byte call context, the second does nothing.
    static void BeginGvEditCall(void* context);
    static void EndGvEditCall(void* context);
    // The menus built again for the chip mode, as start-up prunes them.
    void RebuildMenus();
    // The menu text every menu and pop-up is built from: the one a window
    // start read and checked, kept for the run so that a menu file gone or
    // changed since cannot empty a later rebuild. Read once from the
    // program folder when no start gave one.
    const std::string& GetMenuText() const;
    void SetMenuText(const std::string& text) { m_menuText = text; }
    bool BrowseForFolder(const std::string& title, std::string& folder);
    // The transport's record that the device holds the song's image.
    void SetBoardImageLoaded(bool loaded) { m_device.SetBoardImageLoaded(loaded); }

    // --- Busy dialog around long work (not in batch mode)
    void BeginBusy(int mode);
    void EndBusy();
    // The work with the busy dialog of the mode shown; while the dialog
    // shows, the work runs on a worker thread so that its animation moves.
    void RunBusy(int mode, const std::function<void()>& work);
    std::size_t GetBusyDialogCount() const { return m_busyDialogs.size(); }

    // --- The document operations the file commands use (tests replace them)
    IDocumentFileOps& DocumentOps();
    void SetDocumentFileOps(std::unique_ptr<IDocumentFileOps> ops);

    // --- Batch conversion
    // The files a batch run wrote, in order (each is also printed on
    // standard output).
    const std::vector<std::string>& GetBatchWrittenFiles() const { return m_batchWritten; }
    // Exit statuses of a batch run besides 0 (the output was written) and
    // the start-up's own failure (1).
    static constexpr int kBatchNotConverted = 2; // the command line names nothing to convert
    static constexpr int kBatchFailed = 4;       // the conversion wrote nothing

private:
    IUiServices& Ui();
    IAppWindows& Windows();
    std::string LoadString(int id) const;

    CConsoleUiServices m_consoleUi;
    CNoAppWindows m_noWindows;
    IUiServices* m_ui = nullptr;
    IAppWindows* m_windows = nullptr;
    WindowRegistration m_windowRegistration;
    platform::ProfileFile m_profile;

    std::uint8_t m_originPch = 0;
    std::uint8_t m_originNote = 0;
    std::string m_strProgramDir;
    mutable std::string m_menuText;
    ContentsClass m_contentsClass;
    ContentsClass m_iniContentsClass;
    int m_makerId = 0;
    bool m_bGvOn = false;
    bool m_bGvAvailable = false;
    bool m_bGvInstalled = false;
    bool m_iniGv = false; // the initialisation file's "GV" is 1
    std::string m_orvaSite, m_gvSite; // the initialisation file's website addresses
    int m_codeType = 0;
    int m_ventraCodeType = 0;
    ChipMode m_zrMode = chip::kZr1;
    const chip::Profile* m_chipProfile = &chip::ProfileOf(chip::kZr1);
    std::string m_strOutputPath;
    int m_masterVolume = -1;
    int m_headphoneVolume = -1;
    CGvVoiceRecord m_gvVoiceClipboard;
    std::array<std::string, kAccessLogLines> m_accessLog;
    std::vector<std::string> m_pendingFileList;
    CReloadSourceCheck m_reloadSource;
    unsigned m_accessLogCount = 0;
    // Messages shown (in a batch run, printed) so far: a step that failed
    // after its callee said why adds no message of its own.
    unsigned m_messagesShown = 0;
    int m_pellamModeKind = 0;

    // Shutdown and devices.
    void InstallMidiThruSeam() { m_device.InstallMidiThruSeam(); }
    void WatchReloadSource();
    // The work of RunBusy, on a worker thread while a busy dialog shows.
    void RunBusyWork(const std::function<void()>& work);
    void BuildCommands();
    void BuildFileCommands() { m_fileCommands.Register(m_commands); }
    void BuildVoiceCommands() { m_voiceCommands.BuildCommands(); }
    // The voice commands ask for file names and the texts of names as the
    // application's own commands do. Declared before the members it works
    // on, so it goes after them: the voice library's save seam stays valid
    // while they go.
    friend class CAppVoiceCommands;
    CAppVoiceCommands m_voiceCommands{*this};

    // File commands.
    // A box's text on standard error, one line per message.
    void BatchMessage(const std::string& text) const;
    bool WriteExportFile(const std::string& path, const void* data, std::size_t size);
    std::unique_ptr<IDocumentFileOps> m_docOps;
    // The file-command part holds no state; declared before the song and
    // the frame, it outlives both.
    CAppFileCommands m_fileCommands{*this};
    // Shared pointers: their deleter is the window side's, so that the
    // files without the toolkit can destroy the list.
    std::vector<std::shared_ptr<CBusyDlg>> m_busyDialogs;
    std::vector<std::string> m_batchWritten;
    std::vector<std::string> m_batchLossesHeld; // until a file is written
    bool m_bSkipBoardCheck = false; // the save after a device failure

    CVoiceLibrary m_voiceLibrary;
    // The start-up part, with the command line and the instance lock: the
    // lock is let go after the song, the frame and the device are gone.
    CAppStartup m_startup{*this};
    std::unique_ptr<CZR1Doc> m_pDocument;
    // Declared before the main frame: its engine may hold the link's output
    // port until the frame is gone.
    CMidiThruLink m_midiThru;
    std::unique_ptr<IMainWindow> m_pMainFrame;
    // What a song's rebuild asks of the application; installed while the
    // application runs.
    CProgramServices* m_services = nullptr;
    std::unique_ptr<CProgramServices> m_ownServices;
    // Declared after the main frame: the board link goes before the frame.
    CAppDevice m_device{*this};
    CMenuResource m_docMenu;
    CCommandMap m_commands;
    Seams m_seams;
    int m_speakerVolume = -1;
    int m_eqValue = -1;
    int m_voiceEditMv = 100;
    int m_voiceEditVelocity = 64;
    int m_voiceEditValue3 = 30;
    int m_gvEditMv = 100;
    bool m_bSaveCancelled = false;
    // The song checker's probe, made once per chip mode (none: not yet).
    std::optional<ChipMode> m_checkerProbeMode;
    bool m_checkerAvailable = false;
    int m_batchExitStatus = 0;

public:
    // Milliseconds a board status read waits (tests shorten it).
    void SetBoardReadTimeout(unsigned ms) { m_device.SetBoardReadTimeout(ms); }
};

// A note number as text: the two characters of its pitch class from
// "C C#D D#E F F#G G#A A#B ", a blank, and the octave n / 12 + origin - 2;
// empty for numbers outside 0..127.
std::string FormatNoteName(int note, int originNote);
