#include "app/window_placement.h"

#include "app/kwt_app.h"

#include <QPoint>
#include <algorithm>
#include <climits>
#include <QVariant>
#include <QWidget>

using namespace settings;

namespace {

// Qt keeps no minimised and maximised positions; the window carries the
// profile's values so that a save writes back what a restore applied.
const char* const kMinPositionProperty = "sqMinPosition";
const char* const kMaxPositionProperty = "sqMaxPosition";

} // namespace

std::string RuntimeClassName(const QWidget* window)
{
    // Windows of one Qt class that stand for several kinds name their kind.
    const QVariant named = window->property("sqRuntimeClass");
    if (named.isValid()) return named.toString().toStdString();
    return window->metaObject()->className();
}

WindowPlacement GetWindowPlacement(const QWidget* window)
{
    WindowPlacement p;
    p.showCmd = window->isMinimized() ? 2 : window->isMaximized() ? 3 : 1;
    const QPoint minPos = window->property(kMinPositionProperty).toPoint();
    const QPoint maxPos = window->property(kMaxPositionProperty).toPoint();
    p.minX = minPos.x();
    p.minY = minPos.y();
    p.maxX = maxPos.x();
    p.maxY = maxPos.y();
    QRect r = window->geometry();
    if (window->isWindow() && (window->isMinimized() || window->isMaximized()) && window->normalGeometry().isValid())
        r = window->normalGeometry();
    p.left = r.x();
    p.top = r.y();
    p.right = r.x() + r.width();
    p.bottom = r.y() + r.height();
    return p;
}

void SetWindowPlacement(QWidget* window, const WindowPlacement& p, bool show)
{
    window->setProperty(kMinPositionProperty, QPoint(p.minX, p.minY));
    window->setProperty(kMaxPositionProperty, QPoint(p.maxX, p.maxY));
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // Values from the profile may be anything: an inverted or huge rectangle
    // gives an empty or clamped size, never an overflow.
    auto extent = [](int from, int to) {
        const long long d = static_cast<long long>(to) - from;
        return static_cast<int>(std::clamp<long long>(d, 0, QWIDGETSIZE_MAX));
    };
    window->setGeometry(p.left, p.top, extent(p.left, p.right), extent(p.top, p.bottom));
    if (show) window->showNormal();
    else window->hide();
}

int CKwtApp::SaveWindowPlacement(QWidget* window)
{
    const std::string section = kSectionWindowPositionPrefix + RuntimeClassName(window);
    const WindowPlacement p = GetWindowPlacement(window);
    const int values[9] = {p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.top, p.bottom, p.left, p.right};
    for (int i = 0; i < 9; ++i)
        if (!WriteProfileInt(section, kPlacementKeys[i], values[i])) return -1;
    return 0;
}

int CKwtApp::RestoreWindowPlacement(QWidget* window, int show, int left, int top, int right, int bottom)
{
    const std::string section = kSectionWindowPositionPrefix + RuntimeClassName(window);
    WindowPlacement p = GetWindowPlacement(window);
    const int width = p.right - p.left, height = p.bottom - p.top; // the present normal size
    p.left = GetProfileInt(section, "left", left);
    p.top = GetProfileInt(section, "top", top);
    if (right != 0 || bottom != 0) {
        p.right = GetProfileInt(section, "right", right);
        p.bottom = GetProfileInt(section, "bottom", bottom);
    } else {
        p.right = static_cast<int>(std::min<long long>(static_cast<long long>(p.left) + width, INT_MAX));
        p.bottom = static_cast<int>(std::min<long long>(static_cast<long long>(p.top) + height, INT_MAX));
    }
    p.minX = GetProfileInt(section, "ptMinPositionX", 0);
    p.minY = GetProfileInt(section, "ptMinPositionY", 0);
    p.maxX = GetProfileInt(section, "ptMaxPositionX", 0);
    p.maxY = GetProfileInt(section, "ptMaxPositionY", 0);
    p.showCmd = (show == 1 && !IsBatchMode()) ? 1 : 0;
    SetWindowPlacement(window, p, p.showCmd == 1);
    return 0;
}
