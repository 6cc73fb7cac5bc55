#pragma once
// The main window as a first start lays it out, before any layout of the
// user's was saved: its bars in rows that fit the screen, and the window
// inside the screen's free area.
#include <QMargins>
#include <QRect>

#include <vector>

class QMainWindow;
class QToolBar;

namespace first_start {

// Room kept for the window manager's frame and title bar around a window
// that has not been shown yet (its frame is unknown until then).
inline constexpr QMargins kDecoration{8, 32, 8, 8};

// Puts the bars of the top area, in the order given, into rows no wider than
// `width`: a row break goes before each bar that would make its row wider.
// Hidden bars take no room. A bar wider than `width` gets a row of its own.
void WrapBars(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width);

// Sizes the window to at least its present size (the default placement)
// and its bars' widest row at their full widths, and moves it, all within
// `area`.
void FitInto(QMainWindow& frame, const QRect& area);

// Both, for the screen's available area less the window's decoration.
void Fit(QMainWindow& frame, const std::vector<QToolBar*>& bars, const QRect& available);

} // namespace first_start
