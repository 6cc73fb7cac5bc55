#pragma once
// The main window's bars in rows that fit the screen: as a first start lays
// them out, before any layout of the user's was saved (the window inside the
// screen's free area too), and the rows of a kept layout that a smaller
// screen cannot hold.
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

// The rows of the top and bottom areas as the window lays them out now (a
// kept layout): a row whose bars at their full widths are wider than
// `width` is put into rows no wider than it, as WrapBars does, and keeps its
// place among the others; a row that fits stays as it is. True when a row
// was wrapped.
bool WrapRowsWiderThan(QMainWindow& frame, const std::vector<QToolBar*>& bars, int width);

// Sizes the window to at least its present size (the default placement)
// and its bars' widest row at their full widths, and moves it, all within
// `area`.
void FitInto(QMainWindow& frame, const QRect& area);

// Both, for the screen's available area less the window's decoration.
void Fit(QMainWindow& frame, const std::vector<QToolBar*>& bars, const QRect& available);

} // namespace first_start
