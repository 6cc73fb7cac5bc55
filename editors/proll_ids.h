#pragma once

// Control ids of the Piano Roll.
namespace ctl {
inline constexpr int kPRollButtonN = 2094;       // lower key rows
inline constexpr int kPRollButtonW = 2095;       // taller key rows
inline constexpr int kPRollZoomIn = 2096;
inline constexpr int kPRollZoomOut = 2097;
inline constexpr int kPRollSharedHScroll = 2098; // the frame's bar under the three panes
inline constexpr int kPRollVScroll = 2099;       // the note pane's key rows
inline constexpr int kPRollTabs = 2123;          // channel tabs
inline constexpr int kPRollStmTrack1 = 2653;     // stream-PCM track toggles
inline constexpr int kPRollStmTrack2 = 2654;
inline constexpr int kPRollNotePane = 0xE900;    // row 0
inline constexpr int kPRollStmPane = 0xE910;     // row 1
inline constexpr int kPRollGvPane = 0xE911;      // row 2
} // namespace ctl
