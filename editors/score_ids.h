#pragma once

// Control ids of the Score Window's view.
namespace ctl {
inline constexpr int kScoreCtrlPanel = 2005; // the control panel in the view's top strip
inline constexpr int kScoreHScroll = 2066;
inline constexpr int kScoreVScroll = 2067;
} // namespace ctl
