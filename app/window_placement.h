#pragma once
#include <QMargins>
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

// The frame a window manager drew round the dialog once it framed it, else
// round another window of the program (its owner first); none while no
// window was framed (off screen, without a window manager) and for a window
// without a frame (the busy dialog).
QMargins DrawnFrameMargins(const QWidget& dialog);
// The frame a window manager draws round the dialog, as far as the program
// can know: DrawnFrameMargins, else the room kept for a frame not seen yet
// (first_start::kDecoration); none for a window without a frame.
QMargins DialogFrameMargins(const QWidget& dialog);
// The part of that frame its frameGeometry does not hold yet: all of it
// before a window manager framed it, none after.
QMargins FrameStillToCome(const QWidget& dialog);

// The margins between the dialog's frameGeometry and its inside as the
// platform gives them now: a window manager's frame once drawn, nothing
// before; off screen the platform's thin border that no one sees.
QMargins PlatformFrameMargins(const QWidget& dialog);

// Moves the dialog so that the top-left corner of its frame comes to
// `corner`. A window that is made but not yet framed (a dialog as it shows)
// is placed by its inside: its inside goes where the frame a window manager
// draws round the program's windows leaves it.
void MoveFrameTo(QWidget& dialog, const QPoint& corner);

// The screens' work areas (their available geometries).
std::vector<QRect> AvailableScreens();
// The index of the screen nearest to a point (the first one holding it); -1
// without any.
int NearestScreen(const QPoint& point, const std::vector<QRect>& screens);

// Where a dialog that is a window of its own opens (the top-left corner of
// its frame), `size` being its frame as it is now, `frame` what a window
// manager will still add round it and `screens` the screens' work areas. A
// saved corner is kept while a screen holds the whole frame there; a frame
// that would stick out of every screen (a screen taken away or made
// smaller) is pulled onto the screen nearest to its corner, whole where it
// fits. Without a saved corner it opens centred over its owner and is moved
// whole onto the owner's screen where it would stick out: never at the
// screen's corner over the main window's menu bar.
QPoint DialogOpenPosition(const QSize& size, const std::optional<QPoint>& saved, const QRect& owner,
                          const std::vector<QRect>& screens, const QMargins& frame = QMargins());

// A kept window rectangle (its frame, as far as the program knows it) made
// to lie whole on a screen: unchanged while a screen holds it whole; else
// pulled onto the screen nearest to its corner, made smaller only where it
// is larger than that screen. Without screens it stays as it is.
QRect KeptRectOnScreen(const QRect& frame, const std::vector<QRect>& screens);
// The index of the screen KeptRectOnScreen puts the rectangle on: the first
// that holds it whole, else the one nearest to its corner; -1 without any.
int KeptRectScreen(const QRect& frame, const std::vector<QRect>& screens);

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
// is placed). `placed`: the profile put it where it is now, by its inside
// when `placedByInside` (the window placement's rectangle), else by its
// frame's corner. Its owner is the window of its parent, else the
// application's main window.
void PlaceDialogWhenShown(const CKwtApp& app, QWidget* dialog, bool placed, bool placedByInside = false);
// Whether PlaceDialogWhenShown waits for the dialog's next show.
bool IsPlacedWhenShown(const QWidget& dialog);
