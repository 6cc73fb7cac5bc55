/*
 * Loads the installation's initialisation file and the per-user profile, and derives from both the
 * settings the rest of the program reads. ReadIniFile sets the contents class, the maker number
 * and the GV flag; SetRegistryKey opens the profile. PrepareProfile, ApplyProfileSettings and
 * ApplyModeSettingRule then correct profile values that don't suit the installation, writing the
 * corrections back so that later reads agree with the members. Each typed profile writer ends in
 * WriteProfileInt or WriteProfileString, which pass a failed write on to be told. The window and
 * message services fall back to built-in ones while none are set.
 */
#include "app/kwt_app.h"

#include "app/document_file_ops.h"
#include "app/program_services.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "core/services/system_reason.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "platform/single_instance.h"
#include "strings/string_ids.h"
#include "playback/board_link.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace settings;

CKwtApp::CKwtApp()
{
    // The commands of the windows (none in a program without them).
    BuildCommands();
    InstallMidiThruSeam();
    // The save after a device failure: the board is not asked again.
    m_seams.rescueSave = [this] {
        // SkipsBoardCheck hands this flag to the save. It is set just around this one call, so
        // that ordinary saves still ask the board.
        m_bSkipBoardCheck = true;
        const bool saved = SaveDocument();
        m_bSkipBoardCheck = false;
        return saved;
    };
}

CKwtApp::~CKwtApp()
{
    // Windows before the services they use.
    m_busyDialogs.clear();
    // Without a main frame ExitInstance is skipped. Where it runs, the members it works on still
    // exist, as they are destroyed only after this body.
    if (m_pMainFrame) ExitInstance();
}

void CKwtApp::SetUiServices(IUiServices* ui) { m_ui = ui; }
void CKwtApp::SetAppWindows(IAppWindows* windows) { m_windows = windows; }
// Callers need no null test: without installed services the console ones answer.
IUiServices& CKwtApp::Ui() { return m_ui ? *m_ui : m_consoleUi; }
void CKwtApp::Beep() { Ui().Beep(); }
IAppWindows& CKwtApp::Windows() { return m_windows ? *m_windows : m_noWindows; }

// EndBusy runs on both ways out, so each BeginBusy is matched even when the work throws; the
// exception then goes on to the caller.
void CKwtApp::RunBusy(int mode, const std::function<void()>& work)
{
    BeginBusy(mode);
    try {
        RunBusyWork(work);
    } catch (...) {
        EndBusy();
        throw;
    }
    EndBusy();
}

void CKwtApp::SetProgramDir(const std::string& dir)
{
    m_strProgramDir = dir;
    // GetAppFolder and BuildIniPath rely on the closing slash: "/opt/tool" is kept as
    // "/opt/tool/". An empty folder stays empty, since that means "unknown" and a lone "/" would
    // name the root.
    if (!m_strProgramDir.empty() && m_strProgramDir.back() != '/') m_strProgramDir += '/';
}

void CKwtApp::BuildIniPath(std::string& out) const
{
    // A variable that is set but empty counts as not set, and the program folder is used.
    if (const char* path = std::getenv("SONQUILL_INI"); path && *path) {
        out = path;
        return;
    }
    if (m_strProgramDir.empty()) return;
    out = m_strProgramDir + kIniFileName;
}

// ------------------------------------------------------ initialisation file

int CKwtApp::ReadIniValue(const platform::IniFile& ini, const IniValue& value)
{
    // The default is text too, so a missing key goes through the same conversion to a number as a
    // stored one.
    return platform::ProfileTextToInt(ini.GetString(kSectionSetting, value.key, value.defaultText, kIniValueChars));
}

std::string CKwtApp::WebsiteAddress(const std::string& text)
{
    std::string address = text;
    while (!address.empty() && (address.back() == '/' || address.back() == ' ')) address.pop_back();
    while (!address.empty() && address.front() == ' ') address.erase(address.begin());
    const auto startsWith = [&](const char* scheme) {
        const std::string s = scheme;
        return address.size() > s.size() && std::equal(s.begin(), s.end(), address.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (!startsWith("http://") && !startsWith("https://")) return std::string();
    return address;
}

// Values are stored as they pass, so the result depends on where it stops: kIniBadMode leaves all
// settings as they were, while kIniBadMaker comes after the contents class has been set but before
// the maker number, the GV flag and the websites.
CKwtApp::IniStatus CKwtApp::ReadIniFile()
{
    // A new installation may bring other converter libraries.
    CCnvLibrary::ForgetProbes();
    std::string path;
    BuildIniPath(path);
    platform::IniFile ini;
    if (!path.empty()) ini.Load(path);

    // The installation's chip family: the ZR-5 family's tool.
    if (chip::FromNumber(ReadIniValue(ini, kIniZRMode)) != chip::kZr5) return kIniBadMode;

    ContentsClass contentsClass = contents::FromNumber(ReadIniValue(ini, kIniContentsClass));
    // Only classes 1, 4 and 7 are taken from the file as they are; the rest become 9, and 9
    // becomes 2 under a Japanese interface. A stored 5 thus gives 2 in Japanese and 9 in other
    // languages.
    if (contentsClass != contents::kClass1 && contentsClass != contents::kClass4 && contentsClass != contents::kClass7)
        contentsClass = contents::kClass9;
    if (contentsClass == contents::kClass9 && GetUILanguage() == kUiJapanese) contentsClass = contents::kClass2;
    // SetContentsClass may change the first of these later; the second keeps the installation's
    // class.
    m_contentsClass = m_iniContentsClass = contentsClass;

    const int maker = ReadIniValue(ini, kIniMakerID);
    if (maker < 1 || maker > 8) return kIniBadMaker;
    m_makerId = maker;

    m_iniGv = ReadIniValue(ini, kIniGV) == 1;
    m_orvaSite = WebsiteAddress(ini.GetString(kSectionSetting, kIniOrvaWebsite.key, "", kIniValueChars));
    m_gvSite = WebsiteAddress(ini.GetString(kSectionSetting, kIniGvWebsite.key, "", kIniValueChars));
    return kIniOk;
}

// ---------------------------------------------------------------- profile

void CKwtApp::SetRegistryKey(const std::string& makerKey)
{
    m_profile.Open(platform::ProfileFile::PathForKey(makerKey));
    // An unreadable profile is kept beside the new one; said once, here.
    if (!m_profile.SetAsidePath().empty()) AppMessageBox(msg::kProfileSetAside, {m_profile.SetAsidePath()});
}

namespace {

// The first profile write that fails on the disk is said, with its reason;
// the program goes on with the values it holds.
void ReportProfileWrite(CKwtApp& app, platform::ProfileFile& profile, bool written)
{
    // A successful write returns before TakeWriteFailure is asked.
    if (written || !profile.TakeWriteFailure()) return;
    app.AppMessageBox(msg::kProfileWriteFailed, {profile.Path(), SystemReason(profile.LastWriteError())});
}

} // namespace

void CKwtApp::OpenProfile(const std::string& path) { m_profile.Open(path); }

int CKwtApp::GetProfileInt(const std::string& section, const std::string& key, int defaultValue) const
{
    return m_profile.GetInt(section, key, defaultValue);
}

bool CKwtApp::WriteProfileInt(const std::string& section, const std::string& key, int value)
{
    const bool written = m_profile.WriteInt(section, key, value);
    ReportProfileWrite(*this, m_profile, written);
    return written;
}

std::string CKwtApp::GetProfileString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const
{
    return m_profile.GetString(section, key, defaultValue);
}

bool CKwtApp::WriteProfileString(const std::string& section, const std::string& key, const std::string& value)
{
    const bool written = m_profile.WriteString(section, key, value);
    ReportProfileWrite(*this, m_profile, written);
    return written;
}

bool CKwtApp::GetProfileBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const
{
    return m_profile.GetBinary(section, key, out);
}

bool CKwtApp::WriteProfileBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& bytes)
{
    const bool written = m_profile.WriteBinary(section, key, bytes);
    ReportProfileWrite(*this, m_profile, written);
    return written;
}

bool CKwtApp::DeleteProfileSection(const std::string& section)
{
    const bool written = m_profile.DeleteSection(section);
    ReportProfileWrite(*this, m_profile, written);
    return written;
}

int CKwtApp::GetProfileValue(const ProfileValue& value) const
{
    // kLanguageDefault is a marker, not a code type: it is replaced at each read, so a missing key
    // follows the interface language.
    const int def = value.defaultValue == kLanguageDefault ? LanguageDefaultCodeType() : value.defaultValue;
    return GetProfileInt(value.section, value.key, def);
}

bool CKwtApp::WriteProfileValue(const ProfileValue& value, int v) { return WriteProfileInt(value.section, value.key, v); }

ChipMode CKwtApp::GetProfileChipMode() const { return chip::FromNumber(GetProfileValue(kATMode)); }

ChipMode CKwtApp::GetProfileChipMode(ChipMode missing) const
{
    return chip::FromNumber(GetProfileInt(kATMode.section, kATMode.key, chip::NumberOf(missing)));
}

bool CKwtApp::WriteProfileChipMode(ChipMode mode) { return WriteProfileValue(kATMode, chip::NumberOf(mode)); }

std::string CKwtApp::GetProfileText(const ProfileText& value) const
{
    return GetProfileString(value.section, value.key, value.defaultValue);
}

bool CKwtApp::WriteProfileText(const ProfileText& value, const std::string& text)
{
    return WriteProfileString(value.section, value.key, text);
}

// ------------------------------------------------------ start-up settings

void CKwtApp::PrepareProfile()
{
    if (!m_profile.HasKey(kOutputType.section, kOutputType.key)) WriteProfileValue(kOutputType, 1);
    // Cleared here, before the start-up mode dialog can choose a kind.
    m_pellamModeKind = 0;
}

// Needs the final contents class, so it must follow both ReadIniFile and the start-up mode dialog.
// The order inside matters as well: GVSG is cleared for classes without GV before the GV type
// below reads it.
void CKwtApp::ApplyProfileSettings()
{
    const ContentsClass cc = m_contentsClass;
    const bool gvClass = cc == contents::kClass2 || cc == contents::kClass3 || cc == contents::kClass5 || cc == contents::kClass8;

    if ((cc == contents::kClass1 || cc == contents::kClass7) && GetProfileChipMode() != chip::kZr5)
        WriteProfileChipMode(chip::kZr5);
    if (!gvClass) WriteProfileValue(kGVSG, 0);
    WriteProfileValue(kOutputType, 1);

    // GV state by contents class and the installation's GV part.
    auto demoteMobileType = [this] {
        // Only the value 2 is lowered; other mobile types stay as the user left them.
        if (GetProfileValue(kMobileType) == 2) WriteProfileValue(kMobileType, 1);
    };
    if (gvClass) {
        if (m_iniGv) {
            m_bGvOn = GetProfileValue(kGV) == 1;
            m_bGvAvailable = m_bGvInstalled = true;
        } else {
            m_bGvOn = m_bGvAvailable = false;
            demoteMobileType();
        }
    } else if (cc == contents::kClass1 || cc == contents::kClass7) {
        // Maker 5 has no GV in these classes, whatever the initialisation file says.
        if (m_makerId == 5) {
            m_bGvOn = m_bGvAvailable = m_bGvInstalled = false;
        } else if (m_iniGv) {
            m_bGvAvailable = m_bGvInstalled = true;
            // Unlike the classes above, these also need mobile type 2: with type 1 and GV stored
            // as 1, GV is available but off.
            m_bGvOn = GetProfileValue(kMobileType) == 2 && GetProfileValue(kGV) == 1;
        } else {
            m_bGvOn = m_bGvAvailable = m_bGvInstalled = false;
            demoteMobileType();
        }
    } else {
        m_bGvOn = m_bGvAvailable = false;
    }

    // GV type by interface language, unless the GV-Script switch is on.
    int gvType = 0;
    if (GetProfileValue(kGVSG) == 0) {
        const int lang = GetUILanguage();
        gvType = lang == kUiKorean ? 1 : lang == kUiChinese ? 2 : 0;
    }
    WriteProfileValue(kGVType, gvType);

    // Code types.
    m_codeType = LanguageDefaultCodeType();
    m_ventraCodeType = 0;
    switch (cc) {
    case contents::kClass1:
    case contents::kClass7:
        if (m_makerId == 2) m_ventraCodeType = GetProfileValue(kCodeTypeVentra);
        else if (m_makerId == 5) m_ventraCodeType = 35;
        break;
    case contents::kClass2:
    case contents::kClass8: m_codeType = GetProfileValue(kCodeTypeTavrin); break;
    case contents::kClass4: m_codeType = GetProfileValue(kCodeTypeORVATunlet); break;
    case contents::kClass5: m_codeType = GetProfileValue(kCodeTypeORVA); break;
    default: break;
    }
}

void CKwtApp::ApplyModeSettingRule()
{
    const int setting = GetProfileValue(kModeSetting);
    if (setting != 2) return;
    // The test runs with the present GV state. When setting 2 is refused, it falls back to 0 and
    // GV is left alone; GV is switched off only once the setting has been accepted.
    if (!CanUseModeSetting2()) WriteProfileValue(kModeSetting, 0);
    else if (IsGVOn()) SetGVOn(false);
}

void CKwtApp::ApplyOutputFormatRule()
{
    const int format = GetProfileValue(kOutputFormat);
    int wanted = format;
    switch (m_contentsClass) {
    case contents::kClass1:
    case contents::kClass6:
    case contents::kClass7: wanted = 4; break;
    case contents::kClass4: wanted = 5; break;
    // Class 5 allows two formats: 0 and 3 are kept, while a stored 4, for instance, becomes 3.
    // Classes not listed keep whatever is stored.
    case contents::kClass5: wanted = (format == 0 || format == 3) ? format : 3; break;
    case contents::kClass2:
    case contents::kClass3:
    case contents::kClass8: wanted = 3; break;
    default: break;
    }
    // Writing only on a difference spares the profile a needless write.
    if (wanted != format) WriteProfileValue(kOutputFormat, wanted);
}

void CKwtApp::LoadDisplaySettings()
{
    // The cast keeps the low eight bits, so a stored 256 would read as 0.
    m_originPch = static_cast<std::uint8_t>(GetProfileValue(kOriginPch));
    m_originNote = static_cast<std::uint8_t>(GetProfileValue(kOriginNote));
    m_masterVolume = m_headphoneVolume = -1;
}

int CKwtApp::GetDefaultMasterVolume() const
{
    const ContentsClass contentsClass = GetContentsClass();
    if (contentsClass == contents::kClass1 || contentsClass == contents::kClass4 || contentsClass == contents::kClass6 || contentsClass == contents::kClass7) return 100;
    const int volume = GetProfileInt(kSectionSetting, "MasterVolume", 128);
    // 128 lies just above the volume range 0..127 and so can mark "not chosen": a missing key or a
    // stored 128 gives 100, a stored 90 gives 90. The value is not clamped here; SetMasterVolume
    // does that.
    return volume == 128 ? 100 : volume;
}
