// Start-up of the application: the command line, the single instance, the
// initialisation file and the profile, the start-up mode dialog, the main
// frame, the serial port and the device, the default voices, the menus,
// and the command-line song with the batch conversion.
#include "app/app_startup.h"

#include "app/kwt_app.h"

#include "app/command_ids.h"
#include "app/file_command_paths.h"
#include "app/menu_resource.h"
#include "app/message_format.h"
#include "app/message_style.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/services/system_reason.h"
#include "core/document/zr1_doc.h"
#include "formats/zr1_voice_table.h"
#include "platform/code_page.h"
#include "platform/dynamic_library.h"
#include "platform/file_bytes.h"
#include "platform/file_path.h"
#include "platform/ini_file.h"
#include "platform/midi_port.h"
#include "platform/single_instance.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace settings;

namespace {

// The single-instance lock lives beside the profile, so every profile
// location (every user, every test's own configuration folder) has its own.
std::string StartupInstanceLockPath()
{
    return (std::filesystem::path(platform::ProfileFile::PathForKey(kMakerKey)).parent_path() / "Tavrin_ZRxAT.lock")
        .string();
}

// A text of the string tables in the run's language.
std::string StartupText(int id, const std::vector<MsgArg>& args = {})
{
    std::string format;
    StringTable().Load(id, format);
    return FormatMessageText(format, args);
}

// A step line and what it names after it ("...: reason").
std::string StepWithReason(const std::string& step, const std::string& reason)
{
    return StartupText(str::kStartupStepReason, {step, reason});
}

// The step line of a failed device check: its reason on one line.
std::string StartupDeviceCheckFailure(ChipMode chipMode, const std::string& reason)
{
    const std::string text = StartupText(str::kStartupDeviceCheckFailed, {chip::NumberOf(chipMode)});
    if (reason.empty()) return text;
    std::string line;
    for (char c : reason) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    return StepWithReason(text, line);
}

// Why the initialisation file gave no ZRMode of 5: the message to show and
// the step line, naming the file when it is there but cannot be read as a
// file (a folder, a pipe, too large, no permission) rather than missing.
struct IniRefusal {
    int message;
    std::vector<MsgArg> args;
    std::string step;
};
IniRefusal StartupIniRefusal(const CKwtApp& app)
{
    std::string path;
    app.BuildIniPath(path);
    int error = 0;
    const platform::FileReadFailure failure =
        path.empty() ? platform::FileReadFailure::kOpen : platform::CheckFileForRead(path, platform::kDefaultFileReadLimit, &error);
    switch (failure) {
    case platform::FileReadFailure::kNone:
        return {msg::kIniNoZrMode5, {path}, StartupText(str::kStartupIniNoZrMode5, {path})};
    case platform::FileReadFailure::kNotRegular:
        return {msg::kIniNotRegularFile, {path}, StartupText(str::kStartupIniNotAFile, {path})};
    case platform::FileReadFailure::kTooLarge: {
        const int megabytes = static_cast<int>(platform::kDefaultFileReadLimit >> 20);
        return {msg::kIniFileTooLarge, {path, megabytes}, StartupText(str::kStartupIniTooLarge, {path, megabytes})};
    }
    case platform::FileReadFailure::kOpen:
    case platform::FileReadFailure::kRead: break;
    }
    // Without a path the file is named by its name alone.
    if (path.empty()) return {msg::kIniNotFound, {}, StartupText(str::kStartupIniNotFound, {kIniFileName})};
    // Where the program looked is said: the installation's folder, or the
    // file that SONQUILL_INI names.
    if (error == ENOENT || error == 0) return {msg::kIniFileNotFound, {path}, StartupText(str::kStartupIniNotFound, {path})};
    const std::string reason = SystemReason(error);
    return {msg::kIniFileUnreadable, {path, reason}, StartupText(str::kStartupIniUnreadable, {path, reason})};
}

// The messages of string tables that cannot serve and of a program folder
// that is not known (where the tables are looked for), as the English table
// holds them (msg::kStringTableUnusable, msg::kStringTablesBothUnusable,
// msg::kProgramFolderUnknown): shown where no table gives them.
constexpr const char* kStringTableUnusableText = "Can not open application.\n- The program's texts \"%s\" can not be used: %s.";
constexpr const char* kStringTablesBothUnusableText =
    "Can not open application.\n- The program's Simplified Chinese texts \"%s\" can not be used: %s.\n- Nor can the "
    "English texts \"%s\" that would take their place: %s.";
constexpr const char* kProgramFolderUnknownText =
    "Can not open application.\n- The program's folder is not known: the program finds its texts, voices and "
    "initialisation file beside itself.";

// A text of the string table, or the English one built into the program
// where no table holds it: the texts that say why the tables cannot serve.
std::string TableText(int id, const char* english)
{
    std::string text;
    return StringTable().Load(id, text) ? text : std::string(english);
}
std::string TableText(int id, const char* english, const std::vector<MsgArg>& args)
{
    return FormatMessageText(TableText(id, english), args);
}

// What makes the string table unusable for this run: a text the program
// names that no table holds (a table missing, empty, cut short or not a
// file). Every box and the batch run's output extensions come from it.
// The file and why, for the box, and the step line; empty when it is whole.
struct StringTableFault {
    std::string path;
    std::string reason;
    std::string step;
    // A Chinese run's own table, which could not give those texts either:
    // the run takes each text from it, else from the English one, so the
    // box names both (empty in another run).
    std::string languagePath;
    std::string languageReason;
};

// Why the table file `path` cannot give `missing` of the program's texts
// (the first being `first`).
StringTableFault TableFileFault(const std::string& path, int missing, int first)
{
    int error = 0;
    switch (platform::CheckFileForRead(path, platform::kDefaultFileReadLimit, &error)) {
    case platform::FileReadFailure::kOpen:
    case platform::FileReadFailure::kRead: {
        const std::string reason = SystemReason(error);
        return {path, reason, TableText(str::kStartupStepReason, "%s: %s", {path, reason}), {}, {}};
    }
    case platform::FileReadFailure::kNotRegular: {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(path, ec);
        return {path,
                folder ? TableText(msg::kReasonFolder, "it is a folder")
                       : TableText(msg::kReasonNotAFile, "it is not a file (a device or a pipe)"),
                TableText(str::kStartupFileNotAFile, "%s is not a file", {path}), {}, {}};
    }
    case platform::FileReadFailure::kTooLarge: {
        const int megabytes = static_cast<int>(platform::kDefaultFileReadLimit >> 20);
        return {path, FormatMessageText(TableText(msg::kReasonTooLarge, "it is larger than %d MB"), {megabytes}),
                TableText(str::kStartupFileTooLarge, "%s is too large", {path}), {}, {}};
    }
    case platform::FileReadFailure::kNone: break;
    }
    const int texts = static_cast<int>(std::size(kNamedStringIds));
    return {path, FormatMessageText(TableText(msg::kReasonTextsMissing, "it lacks %d of the program's %d texts"), {missing, texts}),
            TableText(str::kStartupTableLacksTexts, "%s lacks %d of the program's %d texts (the first is %d)",
                      {path, missing, texts, first}),
            {}, {}};
}

StringTableFault StartupStringTableFault()
{
    // The texts a table lacks, and the first of them.
    struct Lack {
        int missing = 0;
        int first = 0;
        void Add(int id)
        {
            if (missing++ == 0) first = id;
        }
    } run, english, chinese;
    for (const NamedStringId& named : kNamedStringIds) {
        if (!StringTable().Has(named.id)) run.Add(named.id);
        if (!StringTable().HasOwn(ResLanguage::English, named.id)) english.Add(named.id);
        if (!StringTable().HasOwn(ResLanguage::Chinese, named.id)) chinese.Add(named.id);
    }
    if (run.missing == 0) return {};
    const std::string folder = platform::ProgramDirectory() + "strings/";
    if (StringTable().GetLanguage() != ResLanguage::Chinese) return TableFileFault(folder + "strings_en.txt", run.missing, run.first);
    StringTableFault fault = TableFileFault(folder + "strings_en.txt", english.missing, english.first);
    const StringTableFault own = TableFileFault(folder + "strings_zh_CN.txt", chinese.missing, chinese.first);
    fault.languagePath = own.path;
    fault.languageReason = own.reason;
    return fault;
}

// The initialisation file's MakerID as it stands there (a word, a number
// out of range, nothing after the '='), for the message that refuses it.
std::string StartupIniMakerText(const CKwtApp& app)
{
    std::string path;
    app.BuildIniPath(path);
    platform::IniFile ini;
    if (!path.empty()) ini.Load(path);
    return ini.GetString(kSectionSetting, kIniMakerID.key, kIniMakerID.defaultText, kIniValueChars);
}

std::string FormattedText(const CKwtApp& app, int id, const std::vector<MsgArg>& args)
{
    return FormatMessageText(app.GetMessageText(id), args);
}

// The Simplified Chinese table, when it is the run's and cannot serve every
// text: its file and why, for a message. Each text it lacks shows in
// English; a run that could not tell would change language without a word.
// Empty when it is whole or not the run's.
struct LanguageTableFault {
    std::string path;
    std::string reason;
};
LanguageTableFault StartupChineseTableFault(const CKwtApp& app)
{
    if (StringTable().GetLanguage() != ResLanguage::Chinese) return {};
    int missing = 0;
    for (const NamedStringId& named : kNamedStringIds) missing += StringTable().HasOwn(ResLanguage::Chinese, named.id) ? 0 : 1;
    if (missing == 0) return {};
    const std::string path = platform::ProgramDirectory() + "strings/strings_zh_CN.txt";
    std::string reason = FileReadFailureReason(path, platform::kDefaultFileReadLimit);
    if (reason.empty())
        reason = FormattedText(app, msg::kReasonTextsMissing, {missing, static_cast<int>(std::size(kNamedStringIds))});
    return {path, reason};
}

// Why a menu file could not serve the main window.
std::string MenuFileReason(const CKwtApp& app, const std::string& path, int missingMenu)
{
    if (std::string reason = FileUnusableReason(path); !reason.empty()) return reason;
    if (missingMenu != 0) return FormattedText(app, msg::kReasonMenuMissing, {missingMenu});
    // Read a moment ago, readable now: the read itself failed.
    return SystemReason(EIO);
}

// Why the MIDI ports' module could not serve (LibraryFailureReason), or
// that it gave no ports.
std::string MidiModuleFailureReason(const CKwtApp& app, const std::string& path, const platform::LibraryFailure& failure)
{
    if (failure.kind == platform::LibraryFailure::kNoResult) return FormattedText(app, str::kReasonGivesNoMidiPorts, {});
    return LibraryFailureReason(path, failure);
}

// A profile that is there but is not used (it cannot be read, or it is no
// profile and cannot be set aside) is said once, with why: the run goes on
// with the default settings, and nothing replaces the file.
void ReportKeptProfile(CKwtApp& app)
{
    using Kept = platform::ProfileFile::KeptReason;
    const platform::ProfileFile& profile = app.Profile();
    const std::string& path = profile.Path();
    const int error = profile.KeptError() ? profile.KeptError() : EIO;
    std::string reason;
    switch (profile.Kept()) {
    case Kept::kNone: return;
    case Kept::kUnreadable: reason = SystemReason(error); break;
    case Kept::kCannotSetAside: reason = FormattedText(app, msg::kProfileCannotSetAside, {SystemReason(error)}); break;
    case Kept::kNoFreeName:
        reason = FormattedText(app, msg::kProfileNoFreeAsideName,
                               {path + ".bad", path + ".bad." + std::to_string(platform::ProfileFile::kMaxSetAside)});
        break;
    }
    app.AppMessageBox(msg::kProfileUnreadable, {path, reason});
}

// Why a batch run's command line cannot be converted, from the command line
// alone (empty: it can). A run it refuses opens no port: it converts
// nothing to play.
std::string CommandLineRefusal(const CCommandLineInfo& info)
{
    const std::string& file = info.fileName;
    // One run writes one output: of two, either could be the one meant.
    if (info.outputSwitches > 1) return StartupText(str::kBatchOutputGivenTwice, {info.outputSwitches});
    // A switch written first without its '-' stands where the song should;
    // every argument after it then looks like a second song.
    if (info.emptySongArgument && IsBlankArgument(file))
        return file.empty() ? StartupText(str::kBatchSongArgumentEmpty) : StartupText(str::kBatchSongArgumentBlank, {BlankCodePoints(file)});
    if (file.empty() || IsSwitchWrittenAsSong(file)) return StartupText(str::kBatchNoSong);
    // One run opens one port: of two, either could be the board meant.
    if (info.comSwitches > 1) return StartupText(str::kBatchComGivenTwice, {info.comSwitches});
    // An argument the run does not use may be one the user meant it to:
    // converting without it would report success for another conversion.
    if (!info.unused.empty()) return UnusedArgumentText(info.unused.front());
    return std::string();
}

} // namespace

CAppStartup::CAppStartup(CKwtApp& app) : m_app(app) {}

CAppStartup::~CAppStartup() = default;

void CAppStartup::ReleaseInstance()
{
    if (m_instanceLock) m_instanceLock->Release();
}

// A failed start names its step on standard error: always when the step
// showed no message of its own (a terminal is the only place left to say
// it), and in a batch run also when it did, since the box's text says what
// went wrong but not where, and a batch run may show it nowhere.
void CAppStartup::ReportStartupFailure(const std::string& step, bool messageShown) const
{
    if (messageShown && m_cmdInfo.outputPath.empty()) return;
    // Said before the tables are known to serve, too: the English text is
    // built in.
    std::fprintf(stderr, "sonquill: %s\n", TableText(str::kStartupFailed, "start-up failed: %s", {step}).c_str());
    std::fflush(stderr);
}

// The start-up, step by step; each step says on failure how the start ends.
CAppStartup::StepResult CAppStartup::Run(const std::vector<std::string>& arguments)
{
    m_cmdInfo = ParseCommandLine(arguments);
    // A window run names the arguments it does not use and goes on; a batch
    // run refuses them once it knows it is one (BatchRefusal).
    // Without the string tables the start ends at them, and says so.
    if (m_cmdInfo.outputPath.empty() && StringTable().Has(str::kArgumentNotUsed)) {
        for (const CCommandLineInfo::Unused& unused : m_cmdInfo.unused)
            std::fprintf(stderr, "sonquill: %s\n", UnusedArgumentText(unused).c_str());
        std::fflush(stderr);
    }
    if (const StepResult r = ClaimSingleInstance(); r != kStepOk) return r;
    if (const StepResult r = ReadInstallation(); r != kStepOk) return r;
    m_app.SetRegistryKey(kMakerKey);
    ReportKeptProfile(m_app);
    m_app.PrepareProfile();
    if (!m_app.ConfirmStartupMode()) return kStepFail;
    const ContentsClass contentsClass = m_app.GetContentsClass();
    m_app.SetSplash(m_cmdInfo.showSplash, contentsClass == contents::kClass4 ? 3 : contents::IsClass5Or7(contentsClass) ? 4 : 7);
    // Profile adjustments, GV state, GV type, code types.
    m_app.ApplyProfileSettings();

    m_app.SetMainFrame(m_app.MakeMainFrame());
    // A batch run its command line refuses converts nothing: it opens no
    // port, so that the refusal, not the port, ends it.
    const int switchPort =
        !m_cmdInfo.outputPath.empty() && !CommandLineRefusal(m_cmdInfo).empty() ? 0 : m_cmdInfo.comPort;
    if (switchPort != 0) m_app.AppDevice().SetComPort(switchPort);
    m_app.SetOutputPath(m_cmdInfo.outputPath);
    // Message 7081 ("Unexpected problem is occurred") names no step: the
    // step, and what was seen on the port, is said on standard error.
    if (!OpenStartupPort(switchPort)) {
        ReportStartupFailure(m_portFailure, false);
        return kStepFail;
    }
    CMenuResource frameMenu;
    if (const StepResult r = CreateMainWindow(frameMenu); r != kStepOk) return r;
    if (const StepResult r = OpenStartupDevice(); r != kStepOk) return r;
    // Contents mode 2 only where it can be used; the device's profile and
    // blink settings; the output format.
    m_app.ApplyModeSettingRule();
    if (chip::IsZr35(m_app.GetZRMode())) m_app.ResetDevice();
    m_app.ApplyOutputFormatRule();
    ConnectStartupMidiThru();
    if (const StepResult r = LoadStartupVoices(); r != kStepOk) return r;
    if (const StepResult r = SetUpMainWindow(frameMenu); r != kStepOk) return r;
    m_app.ShowMainWindow();
    return OpenCommandLineFile();
}

CAppStartup::StepResult CAppStartup::ClaimSingleInstance()
{
    m_instanceLock = std::make_unique<CSingleInstanceLock>();
    if (m_instanceLock->Acquire(StartupInstanceLockPath())) return kStepOk;
    m_app.AppMessageBox(msg::kAlreadyRunning);
    ReportStartupFailure(TableText(str::kStartupProfileHeld, "another running copy holds the profile"), true);
    return kStepFail;
}

// The program folder (without it there is no initialisation file), the
// string tables, the code page of the interface language, the
// initialisation file and, for a window, the menus.
CAppStartup::StepResult CAppStartup::ReadInstallation()
{
    // Every way this step ends the start says why in a box as well as on
    // standard error: a start from the desktop has no terminal to read.
    if (m_app.GetAppFolder().empty()) {
        m_app.MessageBoxText(kIdOk, TableText(msg::kProgramFolderUnknown, kProgramFolderUnknownText),
                             GetMessageBoxStyle(msg::kProgramFolderUnknown), 0);
        ReportStartupFailure(TableText(str::kStartupFolderUnknown, "the program's folder is not known"), true);
        return kStepEnded;
    }
    // Without its texts the program could say nothing, and a batch run
    // would not know its output extensions: it ends here. The box's text is
    // built in where the table cannot give it.
    if (const StringTableFault fault = StartupStringTableFault(); !fault.path.empty()) {
        const std::string text =
            fault.languagePath.empty()
                ? FormatMessageText(TableText(msg::kStringTableUnusable, kStringTableUnusableText), {fault.path, fault.reason})
                : FormatMessageText(TableText(msg::kStringTablesBothUnusable, kStringTablesBothUnusableText),
                                    {fault.languagePath, fault.languageReason, fault.path, fault.reason});
        m_app.MessageBoxText(kIdOk, text, GetMessageBoxStyle(msg::kStringTableUnusable), 0);
        ReportStartupFailure(TableText(str::kStartupStringTableUnusable, "the string table is unusable: %s", {fault.step}), true);
        return kStepEnded;
    }
    if (const LanguageTableFault fault = StartupChineseTableFault(m_app); !fault.path.empty())
        m_app.AppMessageBox(msg::kStringTableFallback, {fault.path, fault.reason});
    platform::SetSystemAnsiCodePage(platform::AnsiCodePageForUILanguage(GetUILanguage()));
    switch (m_app.ReadIniFile()) {
    case CKwtApp::kIniBadMode: {
        // A file that is there but unusable is not "not found".
        const IniRefusal refusal = StartupIniRefusal(m_app);
        m_app.AppMessageBox(refusal.message, refusal.args);
        ReportStartupFailure(refusal.step, true);
        return kStepEnded;
    }
    case CKwtApp::kIniBadMaker: {
        std::string path;
        m_app.BuildIniPath(path);
        m_app.AppMessageBox(msg::kIniBadMakerId, {path, StartupIniMakerText(m_app)});
        ReportStartupFailure(StartupText(str::kStartupIniBadMakerId), true);
        return kStepEnded;
    }
    case CKwtApp::kIniOk: break;
    }
    // A window without its menus cannot be used (no File, no Exit); a batch
    // run shows none and goes on without them.
    if (m_cmdInfo.outputPath.empty()) {
        const CMenuResource::TextChoice menus = CMenuResource::ChooseText(m_app.GetAppFolder());
        if (menus.text.empty()) {
            // The box says it all: a window run has no step line. A Chinese
            // run could use its own menus or the English ones: it names both.
            const std::string reason = MenuFileReason(m_app, menus.path, menus.missingMenu);
            if (menus.languagePath.empty()) {
                m_app.AppMessageBox(msg::kMenusUnusable, {menus.path, reason});
            } else {
                m_app.AppMessageBox(msg::kMenusBothUnusable,
                                    {menus.languagePath, MenuFileReason(m_app, menus.languagePath, menus.languageMissingMenu),
                                     menus.path, reason});
            }
            return kStepEnded;
        }
        // English menus in a Chinese window are said, as English texts are.
        if (!menus.languagePath.empty()) {
            m_app.AppMessageBox(msg::kMenusFallback,
                                {menus.languagePath, MenuFileReason(m_app, menus.languagePath, menus.languageMissingMenu)});
        }
        m_app.SetMenuText(menus.text);
        // The MIDI ports' module of the installation, where there are ports
        // to ask for: without it every port list is empty and every port
        // fails to open with a reason that is not the true one. A batch run
        // opens no port.
        if (platform::HasSequencer()) {
            std::string module;
            if (const platform::LibraryFailure failure = platform::SequencerModuleFailure(module);
                failure.kind != platform::LibraryFailure::kNone) {
                m_app.AppMessageBox(msg::kMidiModuleUnusable, {module, MidiModuleFailureReason(m_app, module, failure)});
                return kStepEnded;
            }
        }
    }
    return kStepOk;
}

// The main window with its menus (read once from one file: the frame's
// into `frameMenu`, the document's kept), placed and hidden for now. A
// batch run shows no menu and no command of it reads one: it reads none.
CAppStartup::StepResult CAppStartup::CreateMainWindow(CMenuResource& frameMenu)
{
    IMainWindow* frame = m_app.GetFrame();
    if (!frame->Create()) {
        m_app.AppMessageBox(msg::kExitUnexpected);
        ReportStartupFailure(StartupText(str::kStartupNoMainWindow), false);
        return kStepFail;
    }
    if (!m_app.IsBatchMode()) {
        frameMenu = CMenuResource::Parse(m_app.GetMenuText(), CMenuResource::kFrameMenuId);
        m_app.DocMenu() = CMenuResource::Parse(m_app.GetMenuText(), CMenuResource::kDocumentMenuId);
    }
    frame->RestorePlacementHidden();
    return kStepOk;
}

// The sound device, its firmware and its check.
CAppStartup::StepResult CAppStartup::OpenStartupDevice()
{
    if (m_app.InitDevice(chip::kZr5, true) == 0) {
        m_app.AppMessageBox(msg::kExitUnexpected);
        ReportStartupFailure(StartupText(str::kStartupNoSoundDevice, {chip::NumberOf(m_app.GetZRMode())}), false);
        return kStepFail;
    }
    if (!m_app.CheckFirmware(chip::kZr5)) {
        m_app.AppMessageBox(msg::kExitNoBoard);
        ReportStartupFailure(StartupText(str::kStartupFirmwareCheckFailed), true);
        return kStepFail;
    }
    if (std::string reason; !m_app.CheckDevice(chip::kZr5, true, reason)) {
        ReportStartupFailure(StartupDeviceCheckFailure(m_app.GetZRMode(), reason), !reason.empty());
        return kStepFail;
    }
    return kStepOk;
}

// MIDI thru of a MIDI device in chip modes 3 and 5; an input that is the
// output's own port is not echoed.
void CAppStartup::ConnectStartupMidiThru()
{
    if (!chip::IsZr35(m_app.GetZRMode()) || m_app.GetFrame()->GetMidiOutCtrl().GetConnectionType() != TMidiOutCtrl::kMidiDevice)
        return;
    int thruIn = m_app.GetProfileValue(kMIDIDeviceThruIn);
    if (thruIn > 0) {
        TMidiOutCtrl& engine = m_app.GetFrame()->GetMidiOutCtrl();
        const std::string inName = engine.GetMidiInDeviceName(thruIn - 1);
        const std::string outName = engine.GetMidiOutDeviceName(engine.GetMidiOutDevice());
        if (!outName.empty() && inName.find(outName) != std::string::npos) {
            m_app.WriteProfileValue(kMIDIDeviceThruIn, 0);
            thruIn = 0;
        }
    }
    const CKwtApp::Seams& seams = m_app.GetSeams();
    if (seams.connectMidiThru) seams.connectMidiThru(thruIn, m_app.GetProfileValue(kMIDIDeviceThruOut));
}

// Display values and the volume bar's, the menus by chip mode, contents
// class, GV and language, dropped files and the control bars.
CAppStartup::StepResult CAppStartup::SetUpMainWindow(CMenuResource& frameMenu)
{
    m_app.LoadDisplaySettings();
    m_app.ResetVolumeBarValues();
    IMainWindow* frame = m_app.GetFrame();
    frame->UpdateControlBar();
    frame->UpdateReportBar();

    // A batch run never shows its window: no menu bar is built for it.
    if (!m_app.IsBatchMode()) {
        PruneMenus(frameMenu);
        frame->SetMenus(frameMenu, m_app.GetDocMenu());
    }

    if (!m_app.CheckMainFrame()) {
        m_app.AppMessageBox(msg::kExitUnexpected);
        ReportStartupFailure(StartupText(str::kStartupNoControlBars), false);
        return kStepFail;
    }
    return kStepOk;
}

bool CAppStartup::OpenStartupPort(int switchPort)
{
    m_portFailure.clear();
    const bool fromSwitch = switchPort != 0;
    int port = switchPort;
    // A batch run plays nothing: it opens the board's port only when its
    // command line names one, never because of the profile (whose board
    // may be gone, or whose values may be the defaults of a profile that
    // could not be read).
    if (!fromSwitch && !m_app.IsBatchMode()) {
        const int comPort = m_app.GetProfileValue(kCOMPort);
        if (m_app.GetProfileValue(kOutputType) == 0 && comPort != -1) port = comPort + 1;
    }
    if (port == 0) return true;
    if (m_app.OpenComPort(port)) return true;
    if (fromSwitch) {
        m_portFailure = StartupText(str::kStartupSwitchPortUnusable, {port, m_app.AppDevice().GetPortFailure()});
        m_app.AppMessageBox(msg::kExitUnexpected);
        return false;
    }
    const std::string profilePort = m_app.AppDevice().GetPortFailure();
    // The profile's port is gone: the first of COM1 to COM4 that answers.
    for (int n = 1; n <= 4; ++n) {
        if (m_app.OpenComPort(n)) {
            m_app.AppMessageBox(msg::kComPortChanged, {n});
            m_app.WriteProfileValue(kCOMPort, n - 1);
            return true;
        }
    }
    m_portFailure = StartupText(str::kStartupProfilePortUnusable, {profilePort, m_app.AppDevice().GetPortFailure()});
    m_app.AppMessageBox(msg::kExitUnexpected);
    return false;
}

// The default voices of the chip mode, from the program folder. Every chip
// mode needs its own: without them a song would be written with voices the
// installation never held, and reported done. The start ends naming the
// file that cannot serve, in the box and on the step line.
CAppStartup::StepResult CAppStartup::LoadStartupVoices()
{
    CVoiceLibrary& voices = m_app.GetVoiceLibrary();
    std::string failed;
    switch (m_app.GetChipProfile().voices) {
    case chip::VoiceFiles::kZr1Table:
        if (LoadStartupZr1Voices(voices, m_app.GetAppFolder()) != 0)
            failed = m_app.GetAppFolder() + zr1_voice_table::kDefaultFileName;
        break;
    case chip::VoiceFiles::kZr2List:
    case chip::VoiceFiles::kVoiceSet:
        if (!voices.LoadDefaultVoices()) failed = voices.GetFailedDefaultFile();
        break;
    case chip::VoiceFiles::kNone: break;
    }
    if (failed.empty()) return kStepOk;
    ShowDefaultVoiceFailure(failed);
    // The step names the file in every chip mode (chip mode 1's table is
    // read here, not by the library, which would name none).
    ReportStartupFailure(
        StepWithReason(StartupText(str::kStartupNoDefaultVoices, {chip::NumberOf(m_app.GetZRMode())}), failed), true);
    return kStepEnded;
}

// The file is named with why it cannot serve. The user's default file
// beside the installation's is called what it is, so that it can be mended
// or taken away: it would stop every start.
void CAppStartup::ShowDefaultVoiceFailure(const std::string& failed)
{
    if (m_app.GetChipProfile().voices == chip::VoiceFiles::kVoiceSet) {
        const DefaultVoiceFiles files =
            ChooseDefaultVoiceFiles(m_app.GetZRMode(), m_app.GetContentsClass(), m_app.GetMakerID(),
                                    m_app.GetProfileInt(kSectionSetting, "ZR-3_ModeSetting", 0));
        if (failed == m_app.GetAppFolder() + files.user) {
            const FileMessage failure = FileOpenFailureMessage(failed, platform::kDefaultFileReadLimit,
                                                               msg::kUserVoiceFileUnreadable, msg::kUserVoiceFileIllegal);
            m_app.AppMessageBox(failure.id, failure.args);
            return;
        }
    }
    // A file that reads but does not parse is of an illegal format; one
    // that does not read says why (missing, a folder, too large, empty).
    std::string reason = FileUnusableReason(failed);
    if (reason.empty()) reason = m_app.GetMessageText(msg::kReasonIllegalFormat);
    m_app.AppMessageBox(msg::kDefaultVoicesUnusable, {failed, reason});
}

void CAppStartup::PruneMenus(CMenuResource& frameMenu)
{
    MenuPruneInputs in;
    in.chipMode = m_app.GetZRMode();
    in.contentsClass = m_app.GetContentsClass();
    in.makerId = m_app.GetMakerID();
    in.uiLanguage = GetUILanguage();
    in.gvAvailable = m_app.IsGVAvailable();
    in.gvAvailableAtStart = m_app.GetFrame() && m_app.GetFrame()->IsGvAvailableAtStart();
    const std::pair<int, std::string*> texts[] = {
        {str::kMenuOpenVoiceFile, &in.openVoiceFileText},         {str::kMenuSaveVoiceFile, &in.saveVoiceFileText},
        {str::kMenuOpenZr1VoiceFile, &in.openZr1VoiceFileText},   {str::kMenuSaveZr1VoiceFile, &in.saveZr1VoiceFileText},
        {str::kMenuOpenZr2VoiceFile, &in.openZr2VoiceFileText},   {str::kMenuSaveZr2VoiceFile, &in.saveZr2VoiceFileText},
        {str::kMenuOpenZr3VoiceFile01, &in.openZr3VoiceFile01Text}};
    for (const auto& [id, text] : texts) StringTable().Load(id, *text);
    PruneStartupMenus(frameMenu, m_app.DocMenu(), in);
}

CAppStartup::StepResult CAppStartup::OpenCommandLineFile()
{
    const std::string& file = m_cmdInfo.fileName;
    // A batch run converts one song or ends at once: it must never stay
    // behind in its hidden window.
    if (m_app.IsBatchMode()) {
        const std::string refusal = BatchRefusal();
        m_batchFinished = true;
        if (!refusal.empty()) {
            m_app.BatchError(refusal);
            m_app.SetBatchExitStatus(CKwtApp::kBatchNotConverted);
            m_app.SetMainFrame(nullptr);
            return kStepEnded;
        }
    }
    if (IsOrvaFileName(file)) {
        m_app.GetFrame()->OpenWindow(WindowKind::kFileList);
        if (m_app.GetSeams().addToFileList) m_app.GetSeams().addToFileList(file);
        return kStepOk;
    }
    if (file.empty()) return kStepOk;

    const unsigned said = m_app.GetMessagesShown();
    if (!m_app.OpenDocumentFile(file, 0xFFFF)) {
        // The window stays open without a song, and says why: the load
        // says its refusals, a file it could not read is said here.
        if (!m_app.IsBatchMode()) {
            CAppFileCommands::SaySongLoadFailure(
                m_app, file, said, chip::IsZr35(m_app.GetZRMode()) ? msg::kOpenFileIllegalFormatNamed : msg::kOpenOrvaSmfIllegalFormat);
            return kStepOk;
        }
        // The program started; this song could not be converted. A file
        // that could not be opened at all says the system's reason.
        int error = 0;
        const platform::FileReadFailure failure = platform::CheckFileForRead(file, SIZE_MAX, &error);
        if ((failure == platform::FileReadFailure::kOpen || failure == platform::FileReadFailure::kRead) && error != 0)
            m_app.BatchError(str::kBatchCannotOpenSongReason, {file, SystemReason(error)});
        else
            m_app.BatchError(str::kBatchCannotOpenSong, {file});
        m_app.SetBatchExitStatus(CKwtApp::kBatchFailed);
        m_app.SetMainFrame(nullptr);
        return kStepEnded;
    }
    // A batch run never shows its window: the song's views (and the fonts
    // they load) would be made for nothing. The window is up by now: each
    // refresh below would paint it at once, so it is painted once after
    // them instead.
    if (!m_app.IsBatchMode()) {
        IMainWindow* frame = m_app.GetFrame();
        frame->HoldPaints(true);
        frame->OpenWindow(WindowKind::kScore);
        frame->UpdateMenuBar();
        frame->UpdateControlBar();
        frame->UpdateReportBar();
        frame->UpdateEventViews();
        frame->UpdateVoiceViews();
        frame->UpdateFrameTitle();
        frame->HoldPaints(false);
    }
    m_app.AppLogMessage(msg::kLogOpenFile, file);

    if (!m_app.IsBatchMode()) return kStepOk;
    m_app.SetBatchExitStatus(RunBatchConversion() ? 0 : CKwtApp::kBatchFailed);
    m_app.EndBatchRun();
    return kStepEnded;
}

std::string CAppStartup::BatchRefusal() const
{
    if (const std::string refusal = CommandLineRefusal(m_cmdInfo); !refusal.empty()) return refusal;
    const std::string& file = m_cmdInfo.fileName;
    if (IsOrvaFileName(file)) return StartupText(str::kBatchOrvaNotConverted, {file});
    const std::string& out = m_app.GetOutputPath();
    if (out.size() < 4 || out[out.size() - 4] != '.')
        return StartupText(str::kBatchOutputNeedsExtension, {out});
    const std::string ext = out.substr(out.size() - 3);
    const std::string orva = m_app.GetOutputExtension();
    if (!IsExtension(ext, orva) && !IsExtension(ext, m_app.GetMessageText(str::kExtZr1)) &&
        !IsExtension(ext, m_app.GetMessageText(str::kExtMid)))
        return StartupText(str::kBatchOutputExtensionUnknown, {ext, orva});
    // The song would be replaced by its own conversion.
    if (platform::IsSameFile(file, out)) return StartupText(str::kBatchOutputIsSong, {out});
    return std::string();
}

bool CAppStartup::RunBatchConversion()
{
    const std::string& out = m_app.GetOutputPath();
    const std::string ext = out.substr(out.size() - 3);
    if (IsExtension(ext, m_app.GetOutputExtension())) {
        // A path the document cannot hold would leave the song's own name
        // as the one to save to.
        if (!m_app.GetDocument()->SetPathName(out)) {
            m_app.BatchError(str::kBatchPathTooLong, {out, static_cast<long long>(platform::kMaxPath - 1)});
            return false;
        }
        // The names are the document's, normalised as the save writes them
        // ("missing/../w.tnf" is "w.tnf").
        const std::string& name = m_app.GetDocument()->GetPathName();
        const std::string saved = name.empty() ? out : name;
        const bool done = m_app.SaveDocument();
        // The ZR-1 and ZR-2 builders make no ORVA/Tunlet image: that save
        // only beeps, so the batch run says why nothing was written.
        const ChipMode zrMode = m_app.GetZRMode();
        if (!done && m_app.GetContentsClass() == contents::kClass4 && (chip::IsZr12(zrMode)))
            m_app.BatchError(str::kBatchChipModeWritesNoOrva, {zrMode});
        // The save lists the files it wrote (a Tunlet save one per part),
        // also those written before a part failed.
        const std::vector<std::string>& written = m_app.GetDocument()->GetSavedFiles();
        for (const std::string& path : written) m_app.BatchWrote(path);
        const bool wrote = !written.empty();
        if (done && !wrote) m_app.BatchError(str::kBatchSaveWroteNoFile, {saved});
        return done && wrote;
    }
    if (IsExtension(ext, m_app.GetMessageText(str::kExtZr1))) return m_app.OnFileExportZr1();
    if (IsExtension(ext, m_app.GetMessageText(str::kExtMid))) return m_app.OnFileExportSmf();
    return false;
}
