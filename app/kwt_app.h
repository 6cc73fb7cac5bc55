#pragma once
#include "app/profile_values.h"
#include "app/ui_services.h"
#include "core/app_services.h"
#include "platform/ini_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// Command id of Help > "Authoring Tool Help...".
constexpr int kIdHelpManual = 40995;

// The application object: the installation's and the user's settings, the
// chip mode, message boxes by string id, the File Access Log and the
// conversion reports. Start-up (the command line, the single instance, the
// main frame) builds on it.
class CKwtApp {
public:
    CKwtApp();
    ~CKwtApp();
    CKwtApp(const CKwtApp&) = delete;
    CKwtApp& operator=(const CKwtApp&) = delete;

    // --- The user interface and the windows (null: none; boxes then go to
    // standard error and answer with their first button).
    void SetUiServices(IUiServices* ui);
    void SetAppWindows(IAppWindows* windows);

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
        kIniBadMaker, // "MakerID" outside 1..8: the start ends without a message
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
    int GetZRMode() const { return m_zrMode; }
    int SetZRMode(int mode);
    int GetContentsClass() const { return m_contentsClass; }
    // The start-up mode dialog's choice of contents class and device kind.
    void SetContentsClass(int contentsClass) { m_contentsClass = contentsClass; }
    void SetPellamModeKind(int kind) { m_pellamModeKind = kind; }
    int GetPellamModeKind() const { return m_pellamModeKind; }
    int GetIniContentsClass() const { return m_iniContentsClass; }
    int GetInstalledContentsClass() const { return GetIniContentsClass(); }
    int GetMakerID() const { return m_makerId; }
    int GetDvx() const { return 0; }
    bool IsGVOn() const { return m_zrMode == 5 && m_bGvAvailable && m_bGvOn; }
    bool SetGVOn(bool on);
    bool IsGVAvailable() const { return m_bGvAvailable; }
    void SetGVAvailable(bool available) { m_bGvAvailable = available; }
    bool IsGVInstalled() const { return m_bGvInstalled; }
    bool IsGVSGOn() const;
    bool IsContentsClass5Or7() const { return m_contentsClass == 5 || m_contentsClass == 7; }
    int GetCodeType() const { return m_codeType; }
    bool SetCodeType(int type);
    int GetVentraCodeType() const { return m_ventraCodeType; }
    bool SetVentraCodeType(int type);
    std::uint8_t GetOriginPch() const { return m_originPch; }
    int SetOriginPch(std::uint8_t origin) { m_originPch = origin; return 1; }
    std::uint8_t GetOriginNote() const { return m_originNote; }
    int SetOriginNote(std::uint8_t origin) { m_originNote = origin; return 1; }
    std::string GetDefaultDir(int kind) const;
    int GetComPort() const { return m_comPort; }
    bool CanUseModeSetting2(int mode, bool gvOn) const;
    bool IsDefaultLyricCodeType(int type) const;
    // The code type that suits the interface language: 0 Japanese, 2 Korean,
    // 35 otherwise.
    static int LanguageDefaultCodeType();

    int GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(int v) { m_masterVolume = v; }
    int GetHeadphoneVolume() const { return m_headphoneVolume; }
    void SetHeadphoneVolume(int v) { m_headphoneVolume = v; }

    // --- Window placement, under "WindowPosition\<class name>"
    int SaveWindowPlacement(QWidget* window);
    int RestoreWindowPlacement(QWidget* window, int show, int left, int top, int right, int bottom);

    // --- Messages and the File Access Log
    int AppMessageBox(int id, const std::vector<MsgArg>& args = {});
    int MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId);
    int MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId);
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

private:
    IUiServices& Ui();
    IAppWindows& Windows();
    std::string LoadString(int id) const;

    CConsoleUiServices m_consoleUi;
    CNoAppWindows m_noWindows;
    IUiServices* m_ui = nullptr;
    IAppWindows* m_windows = nullptr;
    platform::ProfileFile m_profile;

    std::uint8_t m_originPch = 0;
    std::uint8_t m_originNote = 0;
    std::string m_strProgramDir;
    int m_contentsClass = 0;
    int m_iniContentsClass = 0;
    int m_makerId = 0;
    bool m_bGvOn = false;
    bool m_bGvAvailable = false;
    bool m_bGvInstalled = false;
    bool m_iniGv = false; // the initialisation file's "GV" is 1
    int m_codeType = 0;
    int m_ventraCodeType = 0;
    int m_zrMode = 1;
    int m_comPort = 0;
    std::string m_strOutputPath;
    int m_masterVolume = -1;
    int m_headphoneVolume = -1;
    std::array<std::string, kAccessLogLines> m_accessLog;
    unsigned m_accessLogCount = 0;
    int m_pellamModeKind = 0;
};

// A note number as text: the two characters of its pitch class from
// "C C#D D#E F F#G G#A A#B ", a blank, and the octave n / 12 + origin - 2;
// empty for numbers outside 0..127.
std::string FormatNoteName(int note, int originNote);
