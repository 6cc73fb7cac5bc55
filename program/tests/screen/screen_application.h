#pragma once
// The one QApplication of a run of the screen tests, on an offscreen screen
// of the size a test asks for. The offscreen platform reads its screens from
// a configuration file as the application starts, so a test on another size
// than the one before makes the application anew (a test run by ctest has a
// process of its own and makes it once).
#include <QSize>

class QApplication;

// The application on a screen of `size`, made for it when there is none or
// the one there has another screen.
QApplication& UseScreen(const QSize& size);
