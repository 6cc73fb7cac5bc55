#pragma once

// Control ids of the Preference dialogs and the About dialog (the dialog
// carries its template id, each control its own), found with FindByCtrlId.
namespace ctl {

// Preference, chip modes 1 and 2 (2021) and 3 and 5 (2022).
inline constexpr int kZr12PreferenceDlg = 2021;
inline constexpr int kPreferenceDlg = 2022;
inline constexpr int kPrefChipMode = 1881;   // "ZR-x Mode"
inline constexpr int kPrefThruIn = 1882;
inline constexpr int kPrefThruOut = 1883;
inline constexpr int kPrefModeSetting = 1884; // "Mode Setting" / "Contents Mode"
inline constexpr int kPrefPort = 1885;
inline constexpr int kPrefOutputFormat = 1886;
inline constexpr int kPrefMidiDevice = 1887;
inline constexpr int kPrefOutputType = 1888;
inline constexpr int kPrefAtMode = 2501;
inline constexpr int kPrefGv = 2582;
inline constexpr int kPrefGvsg = 2644;
inline constexpr int kPrefGvTypeGroup = 2666;
inline constexpr int kPrefGvType = 2667;
inline constexpr int kPrefMobileTypeGroup = 5000;
inline constexpr int kPrefMobileType = 5001;
inline constexpr int kPrefCopyEdit = 2205;
inline constexpr int kPrefCopySave = 2206;
inline constexpr int kPrefCopyTrans = 2207;
inline constexpr int kPrefEditEdit = 2208;
inline constexpr int kPrefEditSave = 2209;
inline constexpr int kPrefEditTrans = 2210;
inline constexpr int kPrefDensWidth = 2196;
inline constexpr int kPrefPchOrigin0 = 2140;
inline constexpr int kPrefPchOrigin1 = 2141;
inline constexpr int kPrefNoteOriginA3 = 2313;
inline constexpr int kPrefNoteOriginA4 = 2314;
inline constexpr int kPrefEmulatorFrequency = 2643;
inline constexpr int kPrefDirInput = 2158;    // 2158..2161: the four folder edits
inline constexpr int kPrefDirInputButton = 2162; // 2162..2165: their "..." buttons

// About (2000).
inline constexpr int kAboutDlg = 2000;
inline constexpr int kAboutContentsClass = 1299;
inline constexpr int kAboutDeviceId = 1300;
inline constexpr int kAboutDeviceVersion = 1301;
inline constexpr int kAboutLibraries = 1302;
inline constexpr int kAboutZrMode = 1303;
inline constexpr int kAboutProgramVersion = 1306;
inline constexpr int kAboutFirmware2 = 2519;
inline constexpr int kAboutPellamVersion = 2520;
inline constexpr int kAboutFirmware1 = 2521;
inline constexpr int kAboutEmulatorVersion = 2522;

} // namespace ctl
