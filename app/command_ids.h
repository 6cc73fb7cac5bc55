#pragma once

// Command ids of the menus, toolbars and accelerators. Values are those
// every part of the program uses for its commands; the names say what runs.
namespace cmd {

// File
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 32776;
inline constexpr int kFileImportSmf = 32772;
inline constexpr int kFileImportZr1 = 32773;
inline constexpr int kFileImportZr3Native = 32774;
inline constexpr int kFileReloadSmf = 32775;
inline constexpr int kFileExportZr1 = 32777;
inline constexpr int kFileExportZr3Hardware = 32778;
inline constexpr int kFileExportZr3Native = 32779;
inline constexpr int kFileExportSmf = 32780;
inline constexpr int kFileVoiceOpen = 32781;
inline constexpr int kFileVoiceOpen01 = 32782;
inline constexpr int kFileVoiceSave = 32783;
inline constexpr int kFileConvertVoiceList = 32784;
inline constexpr int kFileImportVoiceList = 32832;
inline constexpr int kFileDirectPlay = 32771;
inline constexpr int kAppExit = 57665;

// Edit
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditRedo = 57644;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditDuplicateMove = 32768;
inline constexpr int kEditErase = 32769;
inline constexpr int kEditTranspose = 32770;
inline constexpr int kEditImportFromVoiceList = 40983;
inline constexpr int kEditExportToVoiceList = 40984;
// Device sends of chip modes 3 and 5 (no menu item or button)
inline constexpr int kSendAssignedVoices = 40974;
inline constexpr int kSendStreamPcmWaves = 40975;
inline constexpr int kSendGvExtendVoice = 40988;
inline constexpr int kSendGvScripts = 40989;
inline constexpr int kSendAllParameters = 40993;

// View: the toolbar, the status bar and the dialog bars
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kViewControlBar = 32795;
inline constexpr int kViewReportBar = 40978;
inline constexpr int kViewVolumeBar = 40985;
inline constexpr int kViewDensityReportBar = 40997;
inline constexpr int kViewZr5sControlBar = 40990;
inline constexpr int kViewLedMtrBar = 40996;
inline constexpr int kViewPreferenceBar = 40998;
inline constexpr int kViewGvBar = 40999;
inline constexpr int kViewContentsInfoBar = 41000;

// Option
inline constexpr int kOptionPreference = 32792;
inline constexpr int kOptionReset = 32829;
inline constexpr int kOptionCrestcheck = 32830;
inline constexpr int kFirmwareUpload = 40986;

// Window
inline constexpr int kWindowVoiceList = 32800;
inline constexpr int kWindowVoiceAssignMap = 32798;
inline constexpr int kWindowStreamPcmMap = 32796;
inline constexpr int kWindowGvExtendVoiceMap = 32833;
inline constexpr int kWindowGvScriptMap = 40987;
inline constexpr int kWindowEventDensity = 32805;
inline constexpr int kWindowStmSize = 32831;
inline constexpr int kWindowAccessLog = 40980;
inline constexpr int kWindowFileList = 40994;
inline constexpr int kWindowMixer = 32797;
inline constexpr int kWindowVelocityChange = 40976;
inline constexpr int kWindowEditInformation = 32804;
inline constexpr int kZr1VoiceEdit = 32799;
inline constexpr int kWindowFirstChild = 57648; // the window list of open children
inline constexpr int kWindowLastChild = 57663;

// Help
inline constexpr int kHelpManual = 40995;
inline constexpr int kHelpWebsiteGlobal = 40979;
inline constexpr int kHelpWebsiteJapanese = 40977;
inline constexpr int kHelpWebsiteKorean = 40991;
inline constexpr int kHelpWebsiteChinese = 40992;
inline constexpr int kHelpGvWebsite = 41001;
inline constexpr int kAppAbout = 57664;

// Transport (control bar)
inline constexpr int kTransportPlay = 1387;
inline constexpr int kTransportRewind = 1388;
inline constexpr int kTransportStop = 1391;
inline constexpr int kTransportRepeat = 1383;
// FMM mode ("overall only"): no menu item, accelerator or button sends it.
inline constexpr int kToggleOverallOnly = 32791;

} // namespace cmd
