#pragma once
#include <string>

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
