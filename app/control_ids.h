#pragma once

// Control ids of the windows, dialogs and bars that code and tests name.
// A control carries its id with SetCtrlId (app/ctrl_id.h) and is found with
// FindByCtrlId. A dialog or bar carries its template id, its controls their
// own ids; a new window adds its ids here, grouped under its name.
namespace ctl {

// The standard buttons.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

// The main frame and its children.
inline constexpr int kMainFrame = 1000;
// The view of an editor window (the frame's first pane).
inline constexpr int kEditorView = 0xE900;

// Status bar panes (the pane ids are string ids of their texts).
inline constexpr int kPaneMessage = 0;
inline constexpr int kPaneTotalLength = 61221;
inline constexpr int kPaneSize = 61217;
inline constexpr int kPaneChip = 32785;

// Dialog bars: the template id is the bar's control id.
inline constexpr int kControlBar = 2006;
inline constexpr int kReportBar = 2529;
inline constexpr int kVolumeBar = 2554;
inline constexpr int kDensityReportBar = 2700;
inline constexpr int kZr5sControlBar = 2613;
inline constexpr int kLedMtrBar = 5034;
inline constexpr int kPreferenceBar = 5040;
inline constexpr int kGvBar = 5041;
inline constexpr int kContentsInfoBar = 5042;

// The Pellam mode dialog and its three choices.
inline constexpr int kPellamModeDlg = 2606;
inline constexpr int kPellamChoice1 = 2607;
inline constexpr int kPellamChoice2 = 2608;
inline constexpr int kPellamChoice3 = 2609;

} // namespace ctl
