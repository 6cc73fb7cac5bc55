#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

class CKwtApp;
class QWidget;

// A window's placement as the profile keeps it: the show state (1 normal,
// 2 minimised, 3 maximised), the minimised and maximised positions, and the
// normal rectangle (right and bottom exclusive).
struct WindowPlacement {
    int showCmd = 1;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The name the profile keeps a window's values under: its class name, or
// the name in its "sqRuntimeClass" property when it has one.
std::string RuntimeClassName(const QWidget* window);

WindowPlacement GetWindowPlacement(const QWidget* window);
// Applies the normal rectangle and the positions; the window leaves any
// maximised or minimised state and is shown normally when show is true,
// hidden otherwise.
void SetWindowPlacement(QWidget* window, const WindowPlacement& placement, bool show);

// Where a dialog that is a window of its own opens (its top-left corner),
// `screens` being the screens' available areas. A saved corner is kept while
// a screen still holds the dialog's corner (the start of its title bar); a
// screen taken away or made smaller pulls it onto the screen nearest to it,
// as much of it as fits. Without a saved corner it opens centred over its
// owner, moved onto the owner's screen where it would stick out: never at
// the screen's corner over the main window's menu bar.
QPoint DialogOpenPosition(const QSize& size, const std::optional<QPoint>& saved, const QRect& owner,
                          const std::vector<QRect>& screens);

// Where a window of the MDI area opens that the profile does not place, and
// at what size: from `origin` (below the Score Window's control panel, else
// the area's corner), one `step` further right and down for each open
// window already standing at the place (`taken`, their corners), and whole
// inside the area: one that would run past its foot or its right edge goes
// up or left as far as it must, and one larger than the area is made as
// large as the area. An empty area (not laid out yet) bounds nothing.
QRect NewWindowRect(const QSize& area, const QSize& size, const QPoint& origin, int step,
                    const std::vector<QPoint>& taken);

// Where a dialog not shown yet opens from its saved frame corner
// (DialogOpenPosition over the screens): decided before the show, as a move
// once the window is made but not yet framed would place its inside there.
QPoint SavedDialogCorner(const QWidget& dialog, const QPoint& saved);

// Places a dialog that is a window of its own by DialogOpenPosition when it
// is next shown (at once when it is shown already): only then are its size
// and its owner's place known (a mixer is made hidden before the main window
// is placed). `placed`: the profile put it where it is now. Its owner is the
// window of its parent, else the application's main window.
void PlaceDialogWhenShown(const CKwtApp& app, QWidget* dialog, bool placed);
