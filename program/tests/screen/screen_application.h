#pragma once
// The one QApplication of a run of the screen tests, on a screen of the size
// a test asks for, bare or with a desktop's panels. A bare screen is the
// offscreen platform's, whose work area is the whole screen. A screen with
// panels is a private X server's (Xvfb) with the work area a window manager
// publishes for its panels (_NET_WORKAREA on the root window), so that every
// place of the program that asks a screen for its work area is told the
// smaller one. The platforms read their screens as the application starts,
// so a test on another screen than the one before makes the application
// anew (a test run by ctest has a process of its own and makes it once).
#include <QMargins>
#include <QRect>
#include <QSize>

#include <string>

class QApplication;

// What a desktop's panels keep clear: one of 24 pixels along the top and one
// of 48 along the bottom, so that the work area is smaller than the screen
// and does not start at its corner.
inline constexpr QMargins kPanels{0, 24, 0, 48};
// The same panels and a dock of 40 pixels along the right edge: the work
// area ends before the screen's right edge too.
inline constexpr QMargins kPanelsAndDock{0, 24, 40, 48};

struct TestScreen {
    QSize size;
    // What the desktop's panels keep clear at each edge; none on a bare
    // screen.
    QMargins panels;

    TestScreen(const QSize& screenSize, const QMargins& keptClear = QMargins()) : size(screenSize), panels(keptClear) {}
    TestScreen(const QSize& screenSize, bool withPanels) : TestScreen(screenSize, withPanels ? kPanels : QMargins()) {}

    bool HasPanels() const { return !panels.isNull(); }
    // The work area the screen gives the program.
    QRect WorkArea() const { return QRect(QPoint(), size).marginsRemoved(panels); }
    // "1024x600", " with panels" after it where there are panels.
    std::string Describe() const;
};

// "1010x584 at 7,12": a rectangle as a failure names it.
std::string Describe(const QRect& r);

// Why the screen cannot be made on this machine (an X server or xprop
// missing; tools/install-deps installs them), or "".
std::string ScreenToolsMissing(const TestScreen& screen);

// The application on the screen, made for it when there is none or the one
// there has another screen; null, with the reason in `error`, when the
// screen could not be made.
QApplication* UseScreen(const TestScreen& screen, std::string& error);
