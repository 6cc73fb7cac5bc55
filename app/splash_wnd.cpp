/*
 * Shows a splash window that steps through two drawn pictures and then closes. SetSplashState
 * picks the picture set, and CreateSplash makes the window, whose Create loads the first picture,
 * installs an application-wide event filter and starts a timer. The timer and the filter both lead
 * to Advance, which shows the second picture or calls CloseSplash. The state, the window pointer
 * and the filter are globals, so they must be set and cleared together.
 */
#include "app/splash_wnd.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {

bool g_splashEnabled = false;
// 3, 4 and 7 are starting states; Advance turns them into 9, 10 and 8 for the second picture.
int g_splashState = 7;
// Set by Create once a first picture is loaded, and cleared by CloseSplash or the destructor; null
// means that no splash is showing.
CSplashWnd* g_pSplash = nullptr;

// The application's filter that gives the splash the first look at input.
class CSplashFilter : public QObject {
public:
    // Returning true stops the event from reaching its receiver, whichever object of the
    // application that is.
    bool eventFilter(QObject*, QEvent* event) override { return SplashPreTranslate(event); }
};
CSplashFilter* g_filter = nullptr;

// Knows only the starting states. The 0 for other states is an id without a picture, so
// LoadPicture fails on it.
int SecondPicture(int state)
{
    IAppServices& app = App();
    const ContentsClass cc = app.GetContentsClass();
    switch (state) {
    case 3: return 5047;
    case 4: return cc == contents::kClass5 ? 2626 : 2627;
    case 7:
        if (cc == contents::kClass1 && app.GetMakerID() == 2) return 2669;
        if (cc == contents::kClass1 && app.GetMakerID() == 5) return 2670;
        return 2572;
    default: return 0;
    }
}

} // namespace

void SetSplashState(bool enabled, int state)
{
    g_splashEnabled = enabled;
    g_splashState = state;
}

int GetSplashState() { return g_splashState; }
CSplashWnd* GetSplash() { return g_pSplash; }

void CreateSplash(QWidget* parent)
{
    if (!g_splashEnabled || g_pSplash) return;
    auto* splash = new CSplashWnd(parent);
    // Create fails before it sets g_pSplash or installs the filter, so a failed splash can be
    // deleted directly.
    if (!splash->Create()) delete splash;
}

void CloseSplash()
{
    if (!g_pSplash) return;
    // The splash may be closing from its own timer or from the filter's
    // look at an event: both go once control is back in the event loop.
    CSplashWnd* splash = g_pSplash;
    // Cleared before the window goes, so that the filter lets events through and the destructor,
    // run later, finds nothing left to undo.
    g_pSplash = nullptr;
    // The splash is a window of its own over the main window: hiding it
    // uncovers what the main window has already drawn, so the main window
    // is not painted again for it.
    splash->hide();
    splash->deleteLater();
    if (g_filter) {
        QCoreApplication::instance()->removeEventFilter(g_filter);
        g_filter->deleteLater();
        g_filter = nullptr;
    }
}

bool SplashPreTranslate(const QEvent* event)
{
    if (!g_pSplash) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        g_pSplash->Advance();
        return true;
    default: return false;
    }
}

QPixmap SplashPicture(int id)
{
    const char* subtitle = nullptr;
    QColor from, to;
    switch (id) {
    case 2571: subtitle = "ORVA Authoring Tool"; from = QColor(24, 48, 96); to = QColor(70, 130, 180); break;
    case 2572: subtitle = "ORVA / Tunlet"; from = QColor(24, 48, 96); to = QColor(120, 170, 210); break;
    case 2669: subtitle = "Melody files (maker 2)"; from = QColor(40, 70, 40); to = QColor(120, 180, 120); break;
    case 2670: subtitle = "Melody files (maker 5)"; from = QColor(70, 40, 70); to = QColor(180, 120, 180); break;
    case 2662: subtitle = "ZR-5 Authoring Tool"; from = QColor(80, 30, 20); to = QColor(210, 120, 60); break;
    case 2626: subtitle = "ZR-5 / ORVA"; from = QColor(80, 30, 20); to = QColor(230, 160, 90); break;
    case 2627: subtitle = "ZR-5 / Melody"; from = QColor(80, 30, 20); to = QColor(200, 170, 90); break;
    case 5010: subtitle = "ORVA/Tunlet L2"; from = QColor(20, 60, 70); to = QColor(60, 170, 170); break;
    case 5047: subtitle = "Tunlet parts"; from = QColor(20, 60, 70); to = QColor(110, 200, 190); break;
    default: return QPixmap();
    }
    QPixmap picture(400, 240);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 400, 240);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(picture.rect(), g);
    // A stave with a few notes: the program writes music.
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    for (int line = 0; line < 5; ++line) p.drawLine(30, 150 + line * 12, 370, 150 + line * 12);
    p.setBrush(QColor(255, 255, 255, 160));
    p.setPen(Qt::NoPen);
    // The stave lines lie 12 pixels apart from y = 150 to 198, so steps of 6 put a note on a line
    // or in a space: 174 is on the third line, 180 in the space below it.
    const int notes[6][2] = {{70, 192}, {120, 180}, {170, 168}, {220, 174}, {270, 162}, {320, 150}};
    for (const auto& n : notes) p.drawEllipse(QPoint(n[0], n[1]), 8, 6);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPointSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 30, 400, 60), Qt::AlignCenter, QStringLiteral("Sonquill"));
    QFont sub = p.font();
    sub.setPointSize(13);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 90, 400, 30), Qt::AlignCenter, QString::fromUtf8(subtitle));
    return picture;
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setCursor(Qt::ArrowCursor);
    setObjectName(QStringLiteral("splash"));
}

// After CloseSplash the pointer no longer names this window. The check then also protects a newer
// splash, whose pointer and filter must stay.
CSplashWnd::~CSplashWnd()
{
    // Destroyed with its parent while still showing.
    if (g_pSplash != this) return;
    g_pSplash = nullptr;
    if (g_filter) {
        QCoreApplication::instance()->removeEventFilter(g_filter);
        g_filter->deleteLater();
        g_filter = nullptr;
    }
}

bool CSplashWnd::LoadPicture(int id)
{
    QPixmap picture = SplashPicture(id);
    // A failed load leaves the current picture and its id as they were.
    if (picture.isNull()) return false;
    m_picture = picture;
    m_pictureId = id;
    return true;
}

void CSplashWnd::RestartTimer(int ms)
{
    // Qt timers repeat until killed, so the old one must go or it would cut the next picture
    // short. An m_timer of 0 means none was started.
    if (m_timer) killTimer(m_timer);
    m_timer = startTimer(ms);
}

// Starts only from states 3, 4 and 7. The state is not reset when a splash closes, so showing
// another one after the second picture needs SetSplashState first.
bool CSplashWnd::Create()
{
    const int first = g_splashState == 3 ? 5010 : g_splashState == 4 ? 2662 : g_splashState == 7 ? 2571 : 0;
    if (first == 0 || !LoadPicture(first)) return false;
    g_pSplash = this;
    if (!g_filter && QCoreApplication::instance()) {
        g_filter = new CSplashFilter;
        g_filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_filter);
    }
    setFixedSize(m_picture.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    RestartTimer(g_splashState == 7 ? 2000 : g_splashState == 8 ? 3000 : 1500);
    return true;
}

// Without input, state 7 shows its first picture for 2000 ms and its second for 3000 ms; states 3
// and 4 use 1500 and 2000 ms. In state 8, 9 or 10 the second picture is already up, so the step
// closes the splash.
void CSplashWnd::Advance()
{
    int next = 0, ms = 0;
    switch (g_splashState) {
    case 7: next = 8, ms = 3000; break;
    case 3: next = 9, ms = 2000; break;
    case 4: next = 10, ms = 2000; break;
    default: CloseSplash(); return;
    }
    // Must be read before the state changes, because SecondPicture has no picture for 8, 9 or 10.
    const int picture = SecondPicture(g_splashState);
    g_splashState = next;
    if (!LoadPicture(picture)) {
        CloseSplash();
        return;
    }
    RestartTimer(ms);
    // Paints at once instead of waiting for the event loop to deliver a paint event.
    repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) Advance();
}
