#pragma once
#include "core/services/modes.h"
#include "core/services/profile_keys.h"

#include <climits>
#include <cstddef>

// The values of the initialisation file and of the per-user profile that the
// application object reads and writes, each with its section, name and
// default. Readers and writers take these, so every name and default is
// written down once.

namespace settings {

// The initialisation file of the installation, beside the program.
inline constexpr const char* kIniFileName = "ZR5_AT.ini";
// The maker's key: the profile file is named after it.
inline constexpr const char* kMakerKey = "Tavrin";

inline constexpr const char* kSectionSetting = "Setting";
inline constexpr const char* kSectionVolume = "Setting\\Volume";
inline constexpr const char* kSectionInfoWindow = "InfoWindow";
inline constexpr const char* kSectionWindowState = "WindowState";
inline constexpr const char* kSectionWindowPositionPrefix = "WindowPosition\\";
inline constexpr const char* kSectionToolBarState = "ToolBarState5";

// A value of the initialisation file, section "Setting", read as text of up
// to 255 characters and converted to a number.
struct IniValue {
    const char* key;
    const char* defaultText;
};
inline constexpr IniValue kIniZRMode{"ZRMode", ""};
inline constexpr IniValue kIniContentsClass{"ContentsClass", "0"};
inline constexpr IniValue kIniMakerID{"MakerID", "1"};
inline constexpr IniValue kIniGV{"GV", "0"};
// The addresses of the two websites the Help menu leads to (text, such as
// "https://www.example.com"); the items are disabled while they are unset.
inline constexpr IniValue kIniOrvaWebsite{"OrvaWebsite", ""};
inline constexpr IniValue kIniGvWebsite{"GVWebsite", ""};
inline constexpr std::size_t kIniValueChars = 255;

// An integer of the profile. kLanguageDefault stands for the code type of
// the interface language (0 Japanese, 2 Korean, 35 otherwise).
inline constexpr int kLanguageDefault = INT_MIN;
struct ProfileValue {
    const char* section;
    const char* key;
    int defaultValue;
};

inline constexpr ProfileValue kOutputType{kSectionSetting, "OutputType", 1};
inline constexpr ProfileValue kCOMPort{kSectionSetting, "COMPort", 0};
inline constexpr ProfileValue kATMode{kSectionSetting, "ATMode", chip::NumberOf(chip::kZr5)};
inline constexpr ProfileValue kGV{kSectionSetting, "GV", 1};
inline constexpr ProfileValue kGVSG{kSectionSetting, "GVSG", 0};
inline constexpr ProfileValue kGVType{kSectionSetting, "GVType", 0};
inline constexpr ProfileValue kZR3StreamPCMReserve{kSectionSetting, profile_keys::kStreamPcmReserve, 0};
inline constexpr ProfileValue kMobileType{kSectionSetting, "Mobile Type", 1};
inline constexpr ProfileValue kModeSetting{kSectionSetting, "ZR-3_ModeSetting", 0};
inline constexpr ProfileValue kOutputFormat{kSectionSetting, "OutputFormat", 3};
inline constexpr ProfileValue kMIDIDeviceThruIn{kSectionSetting, "MIDIDeviceThruIn", 0};
inline constexpr ProfileValue kMIDIDeviceThruOut{kSectionSetting, "MIDIDeviceThruOut", 0};
inline constexpr ProfileValue kOriginPch{kSectionSetting, "OriginPch", 0};
inline constexpr ProfileValue kOriginNote{kSectionSetting, "OriginNote", 0};
inline constexpr ProfileValue kBlinkLED{kSectionSetting, "BlinkLED", 0};
inline constexpr ProfileValue kBlinkMTR{kSectionSetting, "BlinkMTR", 0};

inline constexpr ProfileValue kCodeTypeVentra{kSectionInfoWindow, "CodeTypeVentra", 0};
inline constexpr ProfileValue kCodeTypeTavrin{kSectionInfoWindow, "CodeTypeTavrin", kLanguageDefault};
inline constexpr ProfileValue kCodeTypeORVATunlet{kSectionInfoWindow, "CodeTypeORVATunlet", kLanguageDefault};
inline constexpr ProfileValue kCodeTypeORVA{kSectionInfoWindow, "CodeTypeORVA", kLanguageDefault};

// A text of the profile.
struct ProfileText {
    const char* section;
    const char* key;
    const char* defaultValue;
};
// Default folders of the file dialogs, by kind 0..3.
inline constexpr ProfileText kDefaultDirs[4] = {
    {kSectionSetting, "DefDir_INPUT", ""},
    {kSectionSetting, "DefDir_OUTPUT", ""},
    {kSectionSetting, "DefDir_SOUND", ""},
    {kSectionSetting, "DefDir_VOICE", ""},
};

// Window placement values, in the order they are written.
inline constexpr const char* kPlacementKeys[9] = {
    "showCmd", "ptMinPositionX", "ptMinPositionY", "ptMaxPositionX", "ptMaxPositionY",
    "top", "bottom", "left", "right",
};

} // namespace settings
