#include "app/window_placement.h"

#include "app/first_start_layout.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

using namespace settings;

namespace {

// Qt keeps no minimised and maximised positions; the window carries the
// profile's values so that a save writes back what a restore applied.
const char* const kMinPositionProperty = "sqMinPosition";
const char* const kMaxPositionProperty = "sqMaxPosition";

// The corner that puts a window of the size as far onto the screen as it
// fits; one larger than the screen keeps its top-left corner on it.
QPoint PulledOnto(const QPoint& corner, const QSize& size, const QRect& screen)
{
    auto axis = [](long long at, long long length, long long first, long long extent) {
        const long long last = std::max(first, first + extent - length);
        return int(std::clamp(at, first, last));
    };
    return QPoint(axis(corner.x(), size.width(), screen.left(), screen.width()),
                  axis(corner.y(), size.height(), screen.top(), screen.height()));
}

// Whether the screen holds a window of the size whole at the corner (a
// corner from the profile may be anything: no sum overflows).
bool HoldsWhole(const QRect& screen, const QPoint& corner, const QSize& size)
{
    return corner.x() >= screen.left() && corner.y() >= screen.top() &&
           static_cast<long long>(corner.x()) + size.width() - 1 <= screen.right() &&
           static_cast<long long>(corner.y()) + size.height() - 1 <= screen.bottom();
}

// A window's frame margins as they are now: none until a window manager
// framed it, and none drawn off screen (the offscreen platform gives its
// windows a thin border no one sees, and no title bar).
QMargins MarginsOf(const QWidget& window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return QMargins();
    return PlatformFrameMargins(window);
}

bool Frameless(const QWidget& window) { return window.windowFlags().testFlag(Qt::FramelessWindowHint); }

// Waits for the dialog's first show and places it then. Named, so that a
// later restore replaces it.
const char* const kPlacerName = "sqFirstShowPlacement";

// Set on a dialog once it has been shown: only such a dialog has a place the
// user gave it. One made hidden and never shown sits at the corner Qt gives
// a window it has not placed, and saving that would have the next session
// open it there, over the main window's menu bar.
const char* const kShownProperty = "sqShownOnce";

bool WasShown(const QWidget* dialog) { return dialog->isVisible() || dialog->property(kShownProperty).toBool(); }

// The rectangle (left, top, right, bottom) that a dialog never shown was
// saved with before only shown dialogs were saved: Qt's rectangle of a child
// window it has not placed yet. No dialog of the program is that small once
// shown, so a profile holding it places nothing.
bool IsNeverShownRectangle(int left, int top, int right, int bottom)
{
    return left == 0 && top == 0 && right == 100 && bottom == 30;
}

// A dialog moved to the corner its frame was saved at before its window
// was made has the window system put its frame's corner there, whatever
// frame a window manager draws round it. Resized once its window is made,
// before a window manager framed it (as a dialog too tall for the work area
// is shortened as it shows), it is taken to stand by its inside there: a
// window manager would draw the frame left of and above the corner, and
// each close would keep the corner moved by the frame's left border, the
// dialog creeping at every opening. Its frame's place is asked for again.
// Only while no frame is known: a framed window is placed by its frame.
void KeepFramePlace(QWidget& dialog, const QPoint& corner)
{
    QWindow* window = dialog.windowHandle();
    if (window && window->handle() && PlatformFrameMargins(dialog).isNull()) window->setFramePosition(corner);
}

class CFirstShowPlacement : public QObject {
public:
    CFirstShowPlacement(const CKwtApp& app, QWidget* dialog, bool placed, bool placedByInside)
        : QObject(dialog), m_app(app), m_dialog(dialog), m_placed(placed), m_placedByInside(placedByInside)
    {
        setObjectName(QLatin1String(kPlacerName));
        dialog->installEventFilter(this);
    }
    void Place()
    {
        QWidget* owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        if (!owner) owner = m_app.GetMainFrame();
        const QRect ownerArea = owner && owner != m_dialog ? owner->frameGeometry() : QRect();
        // The window's frame is what is placed, wherever the profile's
        // values put its inside: a place given by the inside has the frame
        // a window manager draws above and left of it.
        const QRect frame = m_dialog->frameGeometry();
        QPoint corner = frame.topLeft();
        if (m_placedByInside && MarginsOf(*m_dialog).isNull()) {
            const QMargins drawn = DrawnFrameMargins(*m_dialog);
            corner -= QPoint(drawn.left(), drawn.top());
        }
        const std::optional<QPoint> saved = m_placed ? std::optional<QPoint>(corner) : std::nullopt;
        const QPoint at =
            DialogOpenPosition(frame.size(), saved, ownerArea, AvailableScreens(), FrameStillToCome(*m_dialog));
        if (at != corner) {
            MoveFrameTo(*m_dialog, at);
        } else if (m_placed && !m_placedByInside) {
            KeepFramePlace(*m_dialog, corner);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            m_dialog->setProperty(kShownProperty, true);
            m_dialog->removeEventFilter(this);
            Place();
            deleteLater();
        }
        return false;
    }

private:
    const CKwtApp& m_app;
    QWidget* m_dialog;
    bool m_placed;
    bool m_placedByInside;
};

// A window whose view has this property (a height in pixels) asks new
// windows to keep clear of that strip at the top of its view: the Score
// Window's control panel.
const char* const kKeepClearProperty = "sqKeepClearHeight";

// Where a new window of the size opens in the MDI area, and at what size
// (NewWindowRect): the cascade starts below the strip an open window asks to
// keep clear, else at the area's corner, one title bar further for each open
// window other than the one placed that stands at its place. An area not
// shown yet (a batch run, a main window still hidden) bounds nothing.
QRect CascadeCorner(const QMdiArea& mdi, const QWidget* placed, const QSize& size)
{
    QPoint origin;
    std::vector<QPoint> taken;
    for (const QMdiSubWindow* w : mdi.subWindowList()) {
        if (w == placed) continue;
        taken.push_back(w->geometry().topLeft());
        const QWidget* view = w->widget();
        const QVariant clear = view ? view->property(kKeepClearProperty) : QVariant();
        if (!clear.isValid() || !w->isVisible()) continue;
        origin = QPoint(w->geometry().left(),
                        std::max(origin.y(), w->geometry().top() + view->geometry().top() + clear.toInt()));
    }
    const int step = std::max(1, mdi.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize area = mdi.isVisible() ? mdi.viewport()->size() : QSize();
    return NewWindowRect(area, size, origin, step, taken);
}

} // namespace

QMargins DrawnFrameMargins(const QWidget& dialog)
{
    if (Frameless(dialog)) return QMargins();
    if (const QMargins own = MarginsOf(dialog); !own.isNull()) return own;
    // Its owner first: the window manager frames the program's windows alike.
    const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (owner && owner->isVisible() && !Frameless(*owner))
        if (const QMargins m = MarginsOf(*owner); !m.isNull()) return m;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == &dialog || !window->isVisible() || Frameless(*window)) continue;
        if (const QMargins m = MarginsOf(*window); !m.isNull()) return m;
    }
    return QMargins();
}

QMargins DialogFrameMargins(const QWidget& dialog)
{
    if (Frameless(dialog)) return QMargins();
    const QMargins drawn = DrawnFrameMargins(dialog);
    return drawn.isNull() ? first_start::kDecoration : drawn;
}

void MoveFrameTo(QWidget& dialog, const QPoint& corner)
{
    // Made but not framed by a window manager yet: a move places the
    // inside, which goes where the frame to come leaves it.
    const bool byInside = dialog.testAttribute(Qt::WA_WState_Created) && MarginsOf(dialog).isNull();
    const QMargins drawn = byInside ? DrawnFrameMargins(dialog) : QMargins();
    auto add = [](int at, int by) {
        return int(std::clamp<long long>(static_cast<long long>(at) + by, INT_MIN, INT_MAX));
    };
    dialog.move(add(corner.x(), drawn.left()), add(corner.y(), drawn.top()));
}

QMargins FrameStillToCome(const QWidget& dialog)
{
    return MarginsOf(dialog).isNull() ? DialogFrameMargins(dialog) : QMargins();
}

std::vector<QRect> AvailableScreens()
{
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
    return screens;
}

int NearestScreen(const QPoint& point, const std::vector<QRect>& screens)
{
    int nearest = -1;
    long long best = LLONG_MAX;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const QRect& s = screens[i];
        auto off = [](long long at, long long first, long long last) {
            return at < first ? first - at : at > last ? at - last : 0;
        };
        const long long dx = off(point.x(), s.left(), s.right());
        const long long dy = off(point.y(), s.top(), s.bottom());
        const long long distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = int(i);
        }
    }
    return nearest;
}

int KeptRectScreen(const QRect& frame, const std::vector<QRect>& screens)
{
    const QSize size = frame.size().expandedTo(QSize(1, 1));
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (HoldsWhole(screens[i], frame.topLeft(), size)) return int(i);
    return NearestScreen(frame.topLeft(), screens);
}

QRect KeptRectOnScreen(const QRect& frame, const std::vector<QRect>& screens)
{
    const QSize size = frame.size().expandedTo(QSize(1, 1));
    const int index = KeptRectScreen(frame, screens);
    if (index < 0) return frame;
    const QRect& screen = screens[std::size_t(index)];
    if (HoldsWhole(screen, frame.topLeft(), size)) return frame;
    const QSize fitted = size.boundedTo(screen.size());
    return QRect(PulledOnto(frame.topLeft(), fitted, screen), fitted);
}

QRect NewWindowRect(const QSize& area, const QSize& size, const QPoint& origin, int step,
                    const std::vector<QPoint>& taken)
{
    // An area not laid out yet (the main window not shown, a batch run)
    // bounds nothing: a window placed then keeps its size.
    const bool bounded = area.width() > 0 && area.height() > 0;
    const QSize fitted = bounded ? size.boundedTo(area) : size;
    auto fit = [&](const QPoint& at) {
        if (!bounded) return at;
        return QPoint(std::clamp(at.x(), 0, area.width() - fitted.width()),
                      std::clamp(at.y(), 0, area.height() - fitted.height()));
    };
    auto isTaken = [&taken](const QPoint& p) { return std::find(taken.begin(), taken.end(), p) != taken.end(); };
    // The first step of the cascade that no window holds, moved into the
    // area, where no window stands either.
    QPoint at = origin;
    QPoint place = fit(at);
    for (std::size_t n = 0; n < taken.size() && (isTaken(at) || isTaken(place)); ++n) {
        at += QPoint(step, step);
        place = fit(at);
    }
    return QRect(place, fitted);
}

QPoint DialogOpenPosition(const QSize& size, const std::optional<QPoint>& saved, const QRect& owner,
                          const std::vector<QRect>& screens, const QMargins& frame)
{
    // The whole frame as the window manager will draw it; the corner is its
    // top-left corner.
    const QSize whole = size.grownBy(frame).expandedTo(QSize(1, 1));
    if (saved) {
        for (const QRect& screen : screens)
            if (HoldsWhole(screen, *saved, whole)) return *saved;
        const int nearest = NearestScreen(*saved, screens);
        return nearest < 0 ? *saved : PulledOnto(*saved, whole, screens[std::size_t(nearest)]);
    }
    const QRect over = owner.isValid() ? owner : screens.empty() ? QRect() : screens.front();
    const QPoint centred(int(over.x() + (static_cast<long long>(over.width()) - size.width()) / 2),
                         int(over.y() + (static_cast<long long>(over.height()) - size.height()) / 2));
    const int screen = NearestScreen(over.center(), screens);
    return screen < 0 ? centred : PulledOnto(centred, whole, screens[std::size_t(screen)]);
}

QPoint SavedDialogCorner(const QWidget& dialog, const QPoint& saved)
{
    return DialogOpenPosition(dialog.frameGeometry().size(), saved, QRect(), AvailableScreens(),
                              FrameStillToCome(dialog));
}

QMargins PlatformFrameMargins(const QWidget& dialog)
{
    const QRect inside = dialog.geometry();
    const QRect frame = dialog.frameGeometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

bool IsPlacedWhenShown(const QWidget& dialog)
{
    return dialog.findChild<QObject*>(QLatin1String(kPlacerName), Qt::FindDirectChildrenOnly) != nullptr;
}

void PlaceDialogWhenShown(const CKwtApp& app, QWidget* dialog, bool placed, bool placedByInside)
{
    delete dialog->findChild<QObject*>(QLatin1String(kPlacerName), Qt::FindDirectChildrenOnly);
    auto* placement = new CFirstShowPlacement(app, dialog, placed, placedByInside);
    if (dialog->isVisible()) {
        dialog->setProperty(kShownProperty, true);
        dialog->removeEventFilter(placement);
        placement->Place();
        delete placement;
    }
}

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
    // A dialog that was never shown keeps the placement the profile has.
    if (window->isWindow() && qobject_cast<QDialog*>(window) && !WasShown(window)) return 0;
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
    // Whether the profile places the window: a dialog it does not place
    // opens centred over its owner, not at the defaults' corner.
    const bool dialog = window->isWindow() && qobject_cast<QDialog*>(window);
    const bool placed =
        GetProfileInt(section, "left", INT_MIN) != INT_MIN && GetProfileInt(section, "top", INT_MIN) != INT_MIN &&
        !(dialog && IsNeverShownRectangle(GetProfileInt(section, "left", 0), GetProfileInt(section, "top", 0),
                                          GetProfileInt(section, "right", 0), GetProfileInt(section, "bottom", 0)));
    // A window of the MDI area that the profile does not place opens
    // cascaded, clear of the Score Window's control panel, and whole inside
    // the area.
    if (!placed && qobject_cast<QMdiSubWindow*>(window) && GetMainFrame() && GetMainFrame()->MdiArea()) {
        const QSize size = right != 0 || bottom != 0 ? QSize(right - left, bottom - top) : window->size();
        const QRect at = CascadeCorner(*GetMainFrame()->MdiArea(), window, size);
        left = at.left();
        top = at.top();
        right = left + at.width();
        bottom = top + at.height();
    }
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
    // The profile keeps the window's inside rectangle.
    if (dialog) PlaceDialogWhenShown(*this, window, placed, true);
    return 0;
}
